// The real "--uninstall" of nolt-bootstrapper.exe under Wine: Wine's reg.exe deletes the entry and
// Wine's cmd.exe removes the folder; tasklist and taskkill are the stand-ins beside the program.
// The user's shell folders point into the test's own folder; the profile cannot be moved, so a
// test only reads it.
#include <gtest/gtest.h>
#include <windows.h>

#include <chrono>
#include <set>
#include <thread>

#include "engine/shortcut.hpp"
#include "main/settings.hpp"
#include "os/files.hpp"
#include "os/folders.hpp"
#include "os/process.hpp"
#include "tests/windows/registry.hpp"
#include "tests/windows/user_folders.hpp"
#include "tests/windows/win_support.hpp"

namespace {

namespace fs = std::filesystem;

const std::string KEY(engine::UNINSTALL_KEY);

// Doubles backslashes and quotes for a JSON string.
void store_install_dir(const std::string& folder) {
  const auto config = shell::config_path();
  ASSERT_TRUE(os::create_folders(config.parent_path()));
  ASSERT_TRUE(
      os::write_file(config, "{\n  \"installDir\": \"" + win_test::json_text(folder) + "\"\n}"));
}

// The removal runs detached; a loaded machine may take long to start cmd under Wine.
bool gone_within_a_minute(const fs::path& folder) {
  for (int i = 0; i < 600; ++i) {
    if (!fs::exists(folder)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return false;
}

// What a folder holds, by name: a removal, even a partial one, changes it.
std::set<fs::path> entries(const fs::path& folder) {
  std::set<fs::path> names;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(folder, error)) {
    names.insert(entry.path().filename());
  }
  return names;
}

class WindowsUninstall : public ::testing::Test {
 protected:
  win_test::PrivateUserFolders user;
};

TEST_F(WindowsUninstall, RemovesShortcutEntrySettingsAndFolder) {
  const auto folder = user.base() / L"Nolt Kurulum \u00fc";
  ASSERT_TRUE(os::create_folders(folder / L"sub"));
  ASSERT_TRUE(os::write_file(folder / L"sub\\Nolt.exe", "x"));
  store_install_dir(win_test::utf8(folder));
  ASSERT_EQ(engine::desktop_shortcut_path().parent_path(), user.desktop());
  ASSERT_TRUE(os::write_file(engine::desktop_shortcut_path(), "shortcut"));
  ASSERT_TRUE(win_test::reg_set(KEY, "DisplayName", "Nolt"));

  EXPECT_EQ(win_test::run_uninstall(), 0);
  EXPECT_FALSE(fs::exists(engine::desktop_shortcut_path()));
  EXPECT_FALSE(fs::exists(shell::config_path()));
  EXPECT_FALSE(win_test::reg_key_exists(KEY));
  EXPECT_TRUE(gone_within_a_minute(folder));
  EXPECT_TRUE(fs::is_directory(user.base()));
}

// Windows' cmd expands a variable once and never reads its value again; Wine 8's cmd expands the
// value again, so there a "%" name cannot be removed as named.
bool cmd_expands_values_again() {
  os::Launch launch;
  launch.program = "cmd";
  launch.args = {"/C", "echo [%NOLT_WTEST_OUTER%]"};
  launch.in = os::Stream::null_device;
  launch.out = os::Stream::capture;
  launch.extra_env = {{"NOLT_WTEST_OUTER", "%NOLT_WTEST_INNER%"}, {"NOLT_WTEST_INNER", "inner"}};
  auto run = os::run_and_wait(launch);
  return run && run->out.find("[inner]") != std::string::npos;
}

TEST_F(WindowsUninstall, PercentNamesAreNotExpandedByCmd) {
  const auto folder = user.base() / L"a%USERPROFILE%b";
  ASSERT_TRUE(os::create_folders(folder));
  ASSERT_TRUE(os::write_file(folder / L"file", "x"));
  auto home = os::home_dir();
  ASSERT_TRUE(home);
  const auto profile_before = entries(*home);
  ASSERT_FALSE(profile_before.empty());
  store_install_dir(win_test::utf8(folder));

  EXPECT_EQ(win_test::run_uninstall(), 0);
  if (cmd_expands_values_again()) {
    // The removal then names a folder that does not exist; the profile must stay all the same.
    std::this_thread::sleep_for(std::chrono::seconds(3));
    EXPECT_EQ(entries(*home), profile_before);
    GTEST_SKIP() << "this cmd expands a variable's value again (Wine); Windows' does not";
  }
  EXPECT_TRUE(gone_within_a_minute(folder));
  EXPECT_EQ(entries(*home), profile_before);
}

TEST_F(WindowsUninstall, ProtectedFoldersAreLeftAlone) {
  auto home = os::home_dir();
  ASSERT_TRUE(home);
  const auto sentinel = user.desktop() / L"photo.jpg";
  ASSERT_TRUE(os::write_file(sentinel, "keep"));
  const auto profile_before = entries(*home);
  for (const auto& folder : {user.desktop(), *home, user.base()}) {
    store_install_dir(win_test::utf8(folder));
    EXPECT_EQ(win_test::run_uninstall(), 0);
  }
  // Nothing is started for them; a removal, had one started, would be done well within this.
  std::this_thread::sleep_for(std::chrono::seconds(3));
  EXPECT_TRUE(fs::exists(sentinel));
  EXPECT_EQ(entries(*home), profile_before);
}

}  // namespace
