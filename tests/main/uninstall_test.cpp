#include "main/uninstall.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <nlohmann/json.hpp>
#include <optional>
#include <thread>

#include "engine/shortcut.hpp"
#include "main/removal_folder.hpp"
#include "os/process.hpp"
#include "tests/support/child_process.hpp"
#include "tests/support/fake_tools.hpp"
#include "tests/support/scoped_env.hpp"
#include "user_env.hpp"

namespace shell {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;
using test_support::eventually;

TEST(RemovalLine, NamesTheFolderOnlyThroughTheVariable) {
  EXPECT_EQ(removal_line(), R"(timeout /t 1 /nobreak >nul & rd /s /q "%NOLT_UNINSTALL_DIR%")");
  EXPECT_EQ(std::string_view("timeout /t 1 /nobreak >nul & rd /s /q ").size(), 38u);
  const std::pair<std::string, std::string> cases[] = {
      {R"(C:\a "b" c)", R"(C:\a b c)"},
      {R"("D:\Oyun\")", R"(D:\Oyun\)"},
      {"%APPDATA%\\x & y ^ z!", "%APPDATA%\\x & y ^ z!"},
      {"\"\"", ""},
  };
  for (const auto& [text, folder] : cases) EXPECT_EQ(removal_folder(text), folder) << text;
}

TEST(LexicalFolder, RootsOfEveryKindNameNoFolderOfTheirOwn) {
  const std::pair<std::string, std::optional<std::string>> cases[] = {
      {"/", std::nullopt},
      {"//", std::nullopt},
      {"/..", std::nullopt},
      {"\\", std::nullopt},
      {"C:", std::nullopt},
      {"c:\\", std::nullopt},
      {"C:\\.", std::nullopt},
      {"C:\\x\\..", std::nullopt},
      {"C:/x/../..", std::nullopt},
      {"\\\\?\\C:\\", std::nullopt},
      {"\\\\.\\C:", std::nullopt},
      {"\\\\.\\PhysicalDrive0", std::nullopt},
      {"\\\\?\\UNC\\server\\share\\", std::nullopt},
      {"\\\\server\\share", std::nullopt},
      {"\\\\server", std::nullopt},
      {".", std::nullopt},
      {"x/..", std::nullopt},
      {"", std::nullopt},
      {"C:\\Users\\a\\AppData\\Roaming\\Nolt\\", "C:/Users/a/AppData/Roaming/Nolt"},
      {"\\\\?\\C:\\Nolt", "C:/Nolt"},
      {"\\\\?\\UNC\\server\\share\\Nolt", "//server/share/Nolt"},
      {"\\\\server\\share\\.\\Nolt\\x\\..", "//server/share/Nolt"},
      {"/home/u//Oyun/./Nolt/", "/home/u/Oyun/Nolt"},
      {"../Nolt", "../Nolt"},
      {"C:Nolt", "C:Nolt"},
  };
  for (const auto& [text, lexical] : cases) {
    EXPECT_EQ(lexical_folder(text, false), lexical) << text;
    EXPECT_EQ(lexical_folder(text, true), lexical) << text;
  }
  // Windows drops a final dot from a name, and trailing dots and blanks from the last one.
  EXPECT_EQ(lexical_folder("C:\\Users\\a.\\b. .", true), "C:/Users/a/b");
  EXPECT_EQ(lexical_folder("C:\\Users\\a.\\b. .", false), "C:/Users/a./b. .");
  EXPECT_EQ(lexical_folder("C:\\Users\\...", true), "C:/Users");
  EXPECT_EQ(lexical_folder("C:\\Users\\...\\", true), "C:/Users/...");
  EXPECT_EQ(lexical_folder("C:\\ .", true), std::nullopt);
}

TEST(ProtectedFolder, RootsHomeAndKnownFoldersAreNeverRemoved) {
  shell_test::UserEnv user;
  const auto elsewhere = user.root() / "elsewhere";
  std::filesystem::create_directories(elsewhere / "M\u00fczik");
  std::ofstream(user.roaming() / "user-dirs.dirs")
      << "XDG_DOCUMENTS_DIR=\"$HOME/Belgeler\"\nXDG_MUSIC_DIR=\""
      << (elsewhere / "M\u00fczik").string() << "\"\n";
  std::filesystem::create_directories(user.home() / "Games" / "Nolt");
  std::filesystem::create_symlink(user.home(), user.root() / "home-link");
  std::filesystem::create_symlink(user.home() / "Games", user.root() / "games-link");
  const std::string home = user.home().string();
  const std::pair<std::string, bool> cases[] = {
      {"/", true},
      {"//", true},
      {"/..", true},
      {"C:\\", true},
      {"c:", true},
      {"D:/", true},
      {"\\", true},
      {"\\\\?\\C:\\", true},
      {home, true},
      {home + "/", true},
      {home + "\\", true},
      {home + "/.", true},
      {home + "/Games/..", true},
      {home + "/missing/..", true},
      {home + "\\Games\\..", true},
      {home + ".", true},  // Windows drops the trailing dot
      {home + "/Games/Nolt/../../", true},
      {(user.root() / "games-link" / "..").string(), true},  // the link's parent is the home
      {(user.root() / "home-link").string(), true},
      {user.root().string(), true},  // holds the home folder
      {user.desktop().string(), true},
      {user.roaming().string(), true},
      {user.local().string(), true},
      {(user.home() / ".local").string(), true},
      {(user.home() / "Belgeler").string(), true},  // the XDG folders of user-dirs.dirs
      {(elsewhere / "M\u00fczik").string(), true},
      {elsewhere.string(), true},
      {(user.home() / "Downloads").string(), true},  // not listed: the usual name
      {(user.home() / "Pictures").string(), true},
      {(user.home() / "Videos").string(), true},
      {(user.home() / "Templates").string(), true},
      {(user.home() / "Public").string(), true},
      {(user.home() / "Belgeler" / "Nolt").string(), false},
      {(elsewhere / "Nolt").string(), false},
      {(user.home() / "Games" / "Nolt\nx").string(), true},
      {std::string("Nolt\x7F"), true},
      {std::string("Nolt\0x", 6), true},
      {"\t", true},
      {"", true},
      {".", true},
      {(user.roaming() / "Nolt").string(), false},
      {(user.home() / "Games" / "Nolt").string(), false},
      {(user.home() / "Games" / "Nolt").string() + "\\", false},
      {(user.home() / "not yet there").string(), false},
      {(user.local() / "Nolt").string(), false},
      {"C:\\Nolt", false},
      {"Nolt", false},
  };
  for (const auto& [folder, kept] : cases) EXPECT_EQ(is_protected_folder(folder), kept) << folder;
}

TEST(CmdCouldWiden, WildcardsAndNamesOfVariablesAreRefused) {
  test_support::ScopedEnv env;
  env.set("NOLT_TEST_SET", "C:\\Users\\u");
  env.set("NOLT_TEST_UNSET", std::nullopt);
  const std::string_view child[] = {"NOLT_CHILD"};
  const std::pair<std::string, bool> cases[] = {
      {"C:\\Oyunlar\\Nolt", false},
      {"\\\\?\\C:\\Nolt", false},  // the long form's own "?"
      {"C:\\Doc*", true},
      {"C:\\N?lt", true},
      {"\\\\?\\C:\\N?lt", true},
      {"\\\\.\\?", true},
      {"%NOLT_TEST_SET%", true},
      {"a%nolt_test_set%b", true},  // names are looked up without case
      {"%NOLT_TEST_SET:~0,2%", true},
      {"%NOLT_TEST_SET:u=x%", true},
      {"%NOLT_CHILD%", true},
      {"%NOLT_TEST_UNSET%%NOLT_TEST_SET%", true},  // the second pair counts too
      {"%NOLT_TEST_UNSET%NOLT_TEST_SET%", true},   // as does the pair a closing "%" opens
      {"%errorlevel%", true},
      {"%CD%", true},
      {"%NOLT_TEST_UNSET%", false},
      {"a%b%c", false},
      {"50% of %", false},
      {"%%", false},
      {"x!NOLT_TEST_SET!", false},  // cmd runs with delayed expansion off
  };
  for (const auto& [folder, widens] : cases) {
    EXPECT_EQ(cmd_could_widen(folder, child), widens) << folder;
  }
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
  EXPECT_EQ(cmd->args, std::vector<std::string>{"/D /V:OFF /C " + removal_line()});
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
  for (const char* settings :
       {R"({"installDir":""})", R"({"installDir":3})", "[1]", "\xEF\xBB\xBF{}"}) {
    user.write_settings(settings);
    run_uninstall();
  }
  ASSERT_TRUE(cmd_run(5s));
  ASSERT_TRUE(eventually([&] { return std::ranges::count(tools.programs(), "cmd") == 4; }));
  for (const auto& run : tools.runs()) {
    if (run.program != "cmd") continue;
    EXPECT_EQ(run.args, std::vector<std::string>{"/D /V:OFF /C " + removal_line()});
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
  for (const std::string& folder :
       {user.home().string(), std::string("/"), user.desktop().string()}) {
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
  EXPECT_EQ(cmd_args, (std::vector<std::vector<std::string>>{{"/D /V:OFF /C " + removal_line()}}));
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

    os::Launch request;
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

// Through the real mode, cmd stand-in and all, behind a recorder of the folder each start was
// handed: a protected folder starts no cmd; any other is removed exactly as named on Windows,
// whatever "%", "&", "^", "!" or quotes it holds, and nothing beside it goes with it.
TEST_F(UninstallStandinsTest, RemovesExactlyTheNamedFolderAndNothingProtected) {
  namespace fs = std::filesystem;
  const fs::path handed = user.root() / "handed.log";
  shell_test::ScriptTools recorder(user.root() / "recorder");
  recorder.add("cmd", "printf '%s\\n' \"$NOLT_UNINSTALL_DIR\" >> '" + handed.string() +
                          "'\nexec '" NOLT_STANDIN_DIR "/cmd' \"$@\"");
  user.prepend_path(recorder.bin());
  const fs::path work = user.root() / "work";  // the mode's working folder
  const fs::path profile = user.root() / "profile";
  test_support::ScopedEnv env;
  env.set("USERPROFILE", profile.string());

  const fs::path home = user.home();
  std::ofstream(user.roaming() / "user-dirs.dirs") << "XDG_DOCUMENTS_DIR=\"$HOME/Belgeler\"\n";
  const std::vector<fs::path> user_files = {
      home / "letter.txt",
      home / "Belgeler" / "cv.odt",
      home / "Downloads" / "setup.zip",
      user.desktop() / "photo.jpg",
      user.roaming() / "x" / "a.ini",
      user.local() / "x" / "b.dat",
      profile / "c.txt",
      work / "a" / "keep",
      work / "b" / "keep",
      user.root() / "top.txt",
  };
  for (const auto& file : user_files) {
    fs::create_directories(file.parent_path());
    std::ofstream(file) << "mine";
  }

  struct Case {
    json install_dir;
    std::optional<fs::path> removed;  // nullopt: refused
  };
  const Case cases[] = {
      {home.string(), {}},
      {"\"" + home.string() + "\"", {}},
      {home.string() + "/", {}},
      {home.string() + "/.", {}},
      {home.string() + "/x/..", {}},
      {user.roaming().string(), {}},
      {user.local().string(), {}},
      {user.desktop().string(), {}},
      {user.root().string(), {}},
      {(home / ".local").string(), {}},
      {(home / "Belgeler").string(), {}},
      {(home / "Downloads").string(), {}},
      {"/", {}},
      {"\\", {}},
      {"C:\\.", {}},
      {"C:\\x\\..", {}},
      {"\\\\?\\C:\\", {}},
      {"\\\\.\\C:", {}},
      // Wine's cmd would expand these inside the variable's value; rd would take wildcards.
      {"%USERPROFILE%", {}},
      {"%PATH%", {}},
      {"%cd%", {}},
      {"%NOLT_UNINSTALL_DIR%", {}},
      {(home / "Oyun" / "%HOME%").string(), {}},
      {"*", {}},
      {"?", {}},
      {(home / "Doc*").string(), {}},
      {"a%b%c", work / "a%b%c"},
      {"100%", work / "100%"},
      {"a&b", work / "a&b"},
      {"a^b", work / "a^b"},
      {"a!b", work / "a!b"},
      {(work / "trailing").string() + "\\", work / "trailing"},
      {(work / "\"quoted\" name").string(), work / "quoted name"},
      {3, user.roaming() / "Nolt"},  // unusable: the default folder
  };
  std::vector<std::string> expected_handed;
  for (const auto& c : cases) {
    if (!c.removed) continue;
    fs::create_directories(*c.removed / "sub");
    std::ofstream(*c.removed / "sub" / "file.dll") << "x";
  }

  for (const auto& c : cases) {
    SCOPED_TRACE(c.install_dir.dump());
    user.write_settings(json({{"installDir", c.install_dir}}).dump());
    std::ofstream(engine::desktop_shortcut_path()) << "shortcut";
    os::Launch request;
    request.program = SHELL_PROBE_PATH;
    request.args = {"--uninstall"};
    request.working_dir = work;
    const auto run = os::run_and_wait(request);
    ASSERT_TRUE(run);
    EXPECT_EQ(run->status.code, 0);
    EXPECT_FALSE(fs::exists(user.settings_file()));
    EXPECT_FALSE(fs::exists(engine::desktop_shortcut_path()));
    if (c.removed) {
      expected_handed.push_back(c.install_dir.is_string()
                                    ? removal_folder(c.install_dir.get<std::string>())
                                    : c.removed->string());
    }
  }

  for (const auto& c : cases) {
    if (c.removed) {
      EXPECT_TRUE(eventually([&] { return !fs::exists(*c.removed); }, 8000)) << *c.removed;
    }
  }
  std::ifstream log(handed);
  std::vector<std::string> lines;
  for (std::string line; std::getline(log, line);) lines.push_back(line);
  std::ranges::sort(lines);
  std::ranges::sort(expected_handed);
  EXPECT_EQ(lines, expected_handed);
  for (const auto& file : user_files) EXPECT_TRUE(fs::exists(file)) << file;
}

// The parent's environment may hold the removal's variable in other letter cases, here naming the
// home folder. Windows looks names up without regard to case, and so does the cmd stand-in: the
// child must see the mode's own value alone.
TEST_F(UninstallStandinsTest, InheritedVariableInAnotherCaseNamesNothing) {
  const auto letter = user.home() / "letter.txt";
  std::ofstream(letter) << "mine";
  test_support::ScopedEnv env;
  for (const char* name : {"nolt_uninstall_dir", "Nolt_Uninstall_Dir", "NOLT_UNINSTALL_DIR"}) {
    env.set(name, user.home().string());
  }
  uninstall_and_expect_removed(user.home() / "Nolt Kurulum");
  EXPECT_TRUE(std::filesystem::exists(letter));
}

// The home folder mounted a second time elsewhere: no text or link leads from that name to the
// home, only its device and inode do. Runs in a private mount namespace, which needs unshare.
TEST_F(UninstallStandinsTest, HomeMountedElsewhereIsKeptByIdentity) {
  namespace fs = std::filesystem;
  const fs::path alias = user.root() / "mounted";
  const fs::path letter = user.home() / "letter.txt";
  const fs::path plain = user.root() / "plain";
  fs::create_directories(alias);
  fs::create_directories(plain);
  std::ofstream(letter) << "mine";
  user.write_settings(json({{"installDir", alias.string()}}).dump());

  // Bind the home, then run the mode (whose cmd stays in the namespace), then an ordinary one:
  // its removal shows the first one's would have had time to start.
  const std::string script =
      "mount --bind \"$1\" \"$2\" || exit 99\n"
      "\"$3\" --uninstall\n"
      "printf '{\"installDir\":\"%s\"}' \"$4\" > \"$5\"\n"
      "\"$3\" --uninstall\n";
  os::Launch request;
  request.program = "unshare";
  request.args = {::geteuid() == 0 ? "-m" : "-Urm",
                  "--propagation",
                  "private",
                  "sh",
                  "-c",
                  script,
                  "sh",
                  user.home().string(),
                  alias.string(),
                  SHELL_PROBE_PATH,
                  plain.string(),
                  user.settings_file().string()};
  request.err = os::Stream::capture;
  const auto run = os::run_and_wait(request);
  ASSERT_TRUE(run);
  if (run->status.code == 99 || run->status.code == 1) {
    GTEST_SKIP() << "no private mount namespace here: " << run->err;
  }
  EXPECT_EQ(run->status.code, 0) << run->err;
  EXPECT_TRUE(eventually([&] { return !fs::exists(plain); }, 8000));
  std::this_thread::sleep_for(200ms);
  EXPECT_TRUE(fs::exists(letter));
}

}  // namespace
}  // namespace shell
