// Tools planted beside the program (as in a Downloads folder) and in its working folder, under
// the names of the system tools that it starts: they never run, and the system's own do the work.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/shortcut.hpp"
#include "os/files.hpp"
#include "os/process.hpp"
#include "tests/windows/registry.hpp"
#include "tests/windows/settings_file.hpp"
#include "tests/windows/user_folders.hpp"
#include "tests/windows/win_support.hpp"

namespace {

const std::string KEY(engine::UNINSTALL_KEY);

// The tools the program starts. (cmd's own search for timeout is kept from the working folder by
// a variable that Windows' cmd heeds and Wine 8's does not: not shown here.)
constexpr const wchar_t* TOOLS[] = {L"cmd.exe", L"reg.exe", L"tasklist.exe", L"taskkill.exe",
                                    L"powershell.exe"};

void plant_tools(const std::filesystem::path& folder) {
  for (const wchar_t* tool : TOOLS) {
    std::filesystem::copy_file(win_test::own_folder() / L"planted-tool.exe", folder / tool);
  }
}

// The planted tools that left their mark in the folder.
std::vector<std::string> marks(const std::filesystem::path& folder) {
  std::vector<std::string> found;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    if (entry.path().extension() == L".ran") found.push_back(win_test::utf8(entry.path()));
  }
  return found;
}

class PlantedTools : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(working_);
    plant_tools(downloads_);
    plant_tools(working_);
  }

  win_test::PrivateUserFolders user_;
  std::filesystem::path downloads_ = user_.downloads();
  std::filesystem::path working_ = user_.base() / L"work";
};

// What the fault looks like: a bare name finds the planted cmd.exe in the working folder first.
TEST_F(PlantedTools, ABareNameStartsThePlantedCmd) {
  const auto previous = std::filesystem::current_path();
  std::filesystem::current_path(working_);
  os::Launch launch;
  launch.program = "cmd";
  launch.args = {"/C", "exit 0"};
  launch.in = os::Stream::null_device;
  const auto run = os::run_and_wait(launch);
  std::filesystem::current_path(previous);
  ASSERT_TRUE(run) << run.error();
  EXPECT_EQ(marks(working_), std::vector<std::string>{win_test::utf8(working_ / L"cmd.exe.ran")});
}

TEST_F(PlantedTools, UninstallRunsTheSystemsRegAndCmd) {
  const auto program = downloads_ / L"Nolt Bootstrapper.exe";
  std::filesystem::copy_file(win_test::own_folder() / L"system-tools-bootstrapper.exe", program);
  const auto folder = user_.base() / L"Nolt";
  std::filesystem::create_directories(folder);
  ASSERT_TRUE(os::write_file(folder / L"Nolt.exe", "x"));
  win_test::store_install_dir(win_test::utf8(folder));
  ASSERT_TRUE(win_test::reg_set(KEY, "DisplayName", "Nolt"));

  EXPECT_EQ(win_test::run_uninstall(program, working_), 0);
  EXPECT_FALSE(win_test::reg_key_exists(KEY));
  EXPECT_TRUE(win_test::gone_within_a_minute(folder));
  EXPECT_EQ(marks(downloads_), std::vector<std::string>{});
  EXPECT_EQ(marks(working_), std::vector<std::string>{});
}

}  // namespace
