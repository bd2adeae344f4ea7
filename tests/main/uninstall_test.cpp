#include "main/uninstall.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <thread>

#include <nlohmann/json.hpp>

#include "engine/shortcut.hpp"
#include "os/process.hpp"
#include "tests/support/child_process.hpp"
#include "tests/support/fake_tools.hpp"
#include "user_env.hpp"

namespace shell {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;
using test_support::eventually;

TEST(RemovalLine, FolderInOnePairOfQuotesWithItsOwnQuotesDropped) {
  const std::pair<std::string, std::string> cases[] = {
      {R"(C:\Users\a\AppData\Roaming\Nolt)",
       R"(timeout /t 1 /nobreak >nul & rd /s /q "C:\Users\a\AppData\Roaming\Nolt")"},
      {R"(C:\a "b" c)", R"(timeout /t 1 /nobreak >nul & rd /s /q "C:\a b c")"},
      {R"(D:\Oyun\)", R"(timeout /t 1 /nobreak >nul & rd /s /q "D:\Oyun\")"},
      {"%APPDATA%\\x & y ^ z", "timeout /t 1 /nobreak >nul & rd /s /q \"%APPDATA%\\x & y ^ z\""},
      {"Nolt", R"(timeout /t 1 /nobreak >nul & rd /s /q "Nolt")"},
  };
  for (const auto& [folder, line] : cases) EXPECT_EQ(removal_line(folder), line) << folder;
  EXPECT_EQ(std::string_view("timeout /t 1 /nobreak >nul & rd /s /q ").size(), 38u);
}

TEST(ProtectedFolder, RootsHomeAndKnownFoldersAreNeverRemoved) {
  shell_test::UserEnv user;
  std::filesystem::create_directories(user.home() / "Games" / "Nolt");
  std::filesystem::create_symlink(user.home(), user.root() / "home-link");
  const std::pair<std::string, bool> cases[] = {
      {"/", true},
      {"//", true},
      {"/..", true},
      {"C:\\", true},
      {"c:", true},
      {"D:/", true},
      {user.home().string(), true},
      {user.home().string() + "/", true},
      {user.home().string() + "/Games/..", true},
      {(user.root() / "home-link").string(), true},
      {user.root().string(), true},  // holds the home folder
      {user.desktop().string(), true},
      {user.roaming().string(), true},
      {user.local().string(), true},
      {(user.roaming() / "Nolt").string(), false},
      {(user.home() / "Games" / "Nolt").string(), false},
      {(user.home() / "not yet there").string(), false},
      {(user.local() / "Nolt").string(), false},
      {"C:\\Nolt", false},
  };
  for (const auto& [folder, kept] : cases) EXPECT_EQ(is_protected_folder(folder), kept) << folder;
}

class UninstallFakesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* tool : {"tasklist", "taskkill", "reg", "cmd"}) tools.add(tool);
    std::ofstream(engine::desktop_shortcut_path()) << "shortcut";
  }
  // The recorded cmd run, once the detached start has logged it.
  std::optional<test_support::ToolRun> cmd_run(std::chrono::milliseconds wait) {
    eventually([&] { return std::ranges::count(tools.programs(), "cmd") > 0; },
               static_cast<int>(wait.count()));
    for (const auto& run : tools.runs()) {
      if (run.program == "cmd") return run;
    }
    return std::nullopt;
  }

  shell_test::UserEnv user;
  test_support::FakeTools tools;  // alone on PATH
};

TEST_F(UninstallFakesTest, StepsRunInOrderWithTheirArgumentsAndStreams) {
  const std::string folder = (user.home() / "Oyun lar" / "Nolt").string();
  user.write_settings(json({{"installDir", folder}, {"k", 1}}).dump());
  run_uninstall();

  const auto cmd = cmd_run(5s);
  ASSERT_TRUE(cmd);
  EXPECT_EQ(cmd->args, std::vector<std::string>{"/C " + removal_line(folder)});
  EXPECT_EQ(cmd->in, "inherit");
  EXPECT_EQ(cmd->out, "null");
  EXPECT_EQ(cmd->err, "null");

  const auto runs = tools.runs();
  ASSERT_EQ(runs.size(), 3u);  // tasklist found no Nolt, so no taskkill
  EXPECT_EQ(runs[0].program, "tasklist");
  EXPECT_EQ(runs[1].program, "reg");
  EXPECT_EQ(runs[1].args,
            (std::vector<std::string>{"delete", std::string(engine::UNINSTALL_KEY), "/f"}));
  EXPECT_EQ(runs[1].in, "inherit");
  EXPECT_EQ(runs[1].out, "null");
  EXPECT_EQ(runs[1].err, "null");
  EXPECT_EQ(runs[2].program, "cmd");

  EXPECT_FALSE(std::filesystem::exists(engine::desktop_shortcut_path()));
  EXPECT_FALSE(std::filesystem::exists(user.settings_file()));
  EXPECT_TRUE(std::filesystem::is_directory(user.settings_file().parent_path()));
}

TEST_F(UninstallFakesTest, UnusableFolderFallsBackToTheDefault) {
  for (const char* settings : {R"({"installDir":""})", R"({"installDir":3})", "[1]", "\xEF\xBB\xBF{}"}) {
    user.write_settings(settings);
    run_uninstall();
  }
  ASSERT_TRUE(cmd_run(5s));
  ASSERT_TRUE(eventually([&] { return std::ranges::count(tools.programs(), "cmd") == 4; }));
  for (const auto& run : tools.runs()) {
    if (run.program != "cmd") continue;
    EXPECT_EQ(run.args, std::vector<std::string>{"/C " + removal_line((user.roaming() / "Nolt").string())});
  }
}

TEST_F(UninstallFakesTest, FailingToolsDoNotStopTheLaterSteps) {
  tools.add("reg", "", 1);
  std::filesystem::remove(tools.folder() / "bin" / "tasklist");  // cannot even start
  user.write_settings(R"({"installDir":"/nowhere/Nolt"})");
  run_uninstall();
  EXPECT_TRUE(cmd_run(5s));
  EXPECT_FALSE(std::filesystem::exists(user.settings_file()));
  EXPECT_FALSE(std::filesystem::exists(engine::desktop_shortcut_path()));
}

TEST_F(UninstallFakesTest, HomeAndRootAreNeverHandedToTheRemoval) {
  for (const std::string& folder : {user.home().string(), std::string("/"), user.desktop().string()}) {
    user.write_settings(json({{"installDir", folder}}).dump());
    run_uninstall();
    EXPECT_FALSE(std::filesystem::exists(user.settings_file())) << folder;
  }
  // A later ordinary uninstall's cmd shows up, so the earlier ones had their chance to.
  user.write_settings(R"({"installDir":"/nowhere/Nolt"})");
  run_uninstall();
  ASSERT_TRUE(cmd_run(5s));
  std::this_thread::sleep_for(200ms);
  std::vector<std::vector<std::string>> cmd_args;
  for (const auto& run : tools.runs()) {
    if (run.program == "cmd") cmd_args.push_back(run.args);
  }
  EXPECT_EQ(cmd_args, (std::vector<std::vector<std::string>>{{"/C " + removal_line("/nowhere/Nolt")}}));
  EXPECT_EQ(std::ranges::count(tools.programs(), "reg"), 4);
  EXPECT_TRUE(std::filesystem::is_directory(user.home()));
}

// The whole mode as a process of its own with the real stand-ins of the Windows tools.
class UninstallStandinsTest : public ::testing::Test {
 protected:
  void SetUp() override { user.prepend_path(NOLT_STANDIN_DIR); }

  // Runs the mode; true when the folder outlived the process and was gone soon after.
  void uninstall_and_expect_removed(const std::filesystem::path& folder) {
    std::filesystem::create_directories(folder / "sub");
    std::ofstream(folder / "sub" / "file.dll") << "x";
    user.write_settings(json({{"installDir", folder.string()}}).dump());

    os::ProcessSpec request;
    request.program = SHELL_PROBE_PATH;
    request.args = {"--uninstall"};
    const auto run = os::run_and_wait(request);
    ASSERT_TRUE(run);
    EXPECT_EQ(run->status.code, 0);
    // The process has ended without waiting for the removal, which comes a second later.
    EXPECT_TRUE(std::filesystem::exists(folder)) << "removed before the one-second wait";
    EXPECT_TRUE(eventually([&] { return !std::filesystem::exists(folder); }, 8000)) << folder;
    EXPECT_FALSE(std::filesystem::exists(user.settings_file()));
  }

  shell_test::UserEnv user;
};

TEST_F(UninstallStandinsTest, FolderIsGoneAboutOneSecondAfterTheProcessEnded) {
  uninstall_and_expect_removed(user.home() / "Nolt Kurulum");
}

TEST_F(UninstallStandinsTest, PercentAndDoubleQuotesAreRemovedAsNamed) {
  // Were "%HOME%" expanded, the home folder itself would be named.
  uninstall_and_expect_removed(user.home() / "%HOME%");
  EXPECT_TRUE(std::filesystem::is_directory(user.home()));
  // The quotes are dropped from the name handed over, so "a" b names the folder a b.
  std::filesystem::create_directories(user.home() / "a b" / "x");
  user.write_settings(json({{"installDir", (user.home() / "\"a\" b").string()}}).dump());
  os::ProcessSpec request{SHELL_PROBE_PATH, {"--uninstall"}, os::Stream::inherit,
                       os::Stream::inherit, os::Stream::inherit, std::nullopt};
  ASSERT_TRUE(os::run_and_wait(request));
  EXPECT_TRUE(eventually([&] { return !std::filesystem::exists(user.home() / "a b"); }, 8000));
}

}  // namespace
}  // namespace shell
