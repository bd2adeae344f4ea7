// The real "--uninstall" of nolt-bootstrapper.exe under Wine: Wine's reg.exe deletes the entry and
// Wine's cmd.exe removes the folder; tasklist and taskkill are the stand-ins beside the program.
#include <gtest/gtest.h>
#include <windows.h>

#include <chrono>
#include <thread>

#include "engine/shortcut.hpp"
#include "main/settings.hpp"
#include "os/files.hpp"
#include "os/folders.hpp"
#include "os/process.hpp"
#include "tests/windows/registry.hpp"
#include "tests/windows/win_support.hpp"

namespace {

const std::string KEY(engine::UNINSTALL_KEY);

// Doubles backslashes and quotes for a JSON string.
void store_install_dir(const std::string& folder) {
  const auto config = shell::config_path();
  ASSERT_TRUE(os::create_folders(config.parent_path()));
  ASSERT_TRUE(
      os::write_file(config, "{\n  \"installDir\": \"" + win_test::json_text(folder) + "\"\n}"));
}

// The removal runs detached; a loaded machine may take long to start cmd under Wine.
bool gone_within_a_minute(const std::filesystem::path& folder) {
  for (int i = 0; i < 600; ++i) {
    if (!std::filesystem::exists(folder)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return false;
}

TEST(WindowsUninstall, RemovesShortcutEntrySettingsAndFolder) {
  win_test::TempFolder temp;
  const auto folder = temp / L"Nolt Kurulum \u00fc";
  ASSERT_TRUE(os::create_folders(folder / L"sub"));
  ASSERT_TRUE(os::write_file(folder / L"sub\\Nolt.exe", "x"));
  store_install_dir(win_test::utf8(folder));
  ASSERT_TRUE(os::write_file(engine::desktop_shortcut_path(), "shortcut"));
  ASSERT_TRUE(win_test::reg_set(KEY, "DisplayName", "Nolt"));

  EXPECT_EQ(win_test::run_uninstall(), 0);
  EXPECT_FALSE(std::filesystem::exists(engine::desktop_shortcut_path()));
  EXPECT_FALSE(std::filesystem::exists(shell::config_path()));
  EXPECT_FALSE(win_test::reg_key_exists(KEY));
  EXPECT_TRUE(gone_within_a_minute(folder));
  EXPECT_TRUE(std::filesystem::is_directory(temp.path()));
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

TEST(WindowsUninstall, PercentNamesAreNotExpandedByCmd) {
  win_test::TempFolder temp;
  const auto folder = temp / L"a%USERPROFILE%b";
  ASSERT_TRUE(os::create_folders(folder));
  ASSERT_TRUE(os::write_file(folder / L"file", "x"));
  auto home = os::home_dir();
  ASSERT_TRUE(home);
  const auto sentinel = *home / L"nolt-wtest-keep.txt";
  ASSERT_TRUE(os::write_file(sentinel, "keep"));
  store_install_dir(win_test::utf8(folder));

  EXPECT_EQ(win_test::run_uninstall(), 0);
  if (cmd_expands_values_again()) {
    // The removal then names a folder that does not exist; the profile must stay all the same.
    std::this_thread::sleep_for(std::chrono::seconds(3));
    EXPECT_TRUE(std::filesystem::exists(sentinel));
    (void)os::delete_file(sentinel);
    GTEST_SKIP() << "this cmd expands a variable's value again (Wine); Windows' does not";
  }
  EXPECT_TRUE(gone_within_a_minute(folder));
  EXPECT_TRUE(std::filesystem::exists(sentinel));
  (void)os::delete_file(sentinel);
}

TEST(WindowsUninstall, ProtectedFoldersAreLeftAlone) {
  auto desktop = os::desktop_dir();
  auto home = os::home_dir();
  ASSERT_TRUE(desktop && home);
  const auto sentinel = *desktop / L"nolt-wtest-keep.txt";
  ASSERT_TRUE(os::write_file(sentinel, "keep"));
  for (const auto& folder : {*desktop, *home, desktop->parent_path()}) {
    store_install_dir(win_test::utf8(folder));
    EXPECT_EQ(win_test::run_uninstall(), 0);
  }
  // Nothing is started for them; a removal, had one started, would be done well within this.
  std::this_thread::sleep_for(std::chrono::seconds(3));
  EXPECT_TRUE(std::filesystem::exists(sentinel));
  EXPECT_TRUE(std::filesystem::is_directory(*desktop));
  (void)os::delete_file(sentinel);
}

}  // namespace
