// Known folders with non-ASCII names (Turkish user folders): the program's UTF-8 text must reach
// Windows as the same names. The test points Wine's per-user shell folders elsewhere for a while.
#include <gtest/gtest.h>
#include <windows.h>

#include <chrono>
#include <thread>

#include "os/files.hpp"
#include "os/folders.hpp"
#include "os/process.hpp"
#include "tests/windows/user_folders.hpp"
#include "tests/windows/win_support.hpp"

namespace {

class UnicodeShellFolders : public ::testing::Test {
 protected:
  win_test::TempFolder base_;
  std::filesystem::path roaming_ = base_.path() / L"Dola\u015f\u0131m \u00fc";
  std::filesystem::path desktop_ = base_.path() / L"Masa\u00fcst\u00fc \u011f";

 private:
  win_test::ShellFolderRedirect roaming_redirect_{L"AppData", roaming_};
  win_test::ShellFolderRedirect desktop_redirect_{L"Desktop", desktop_};
};

TEST_F(UnicodeShellFolders, KnownFoldersComeBackAsTheirNames) {
  auto roaming = os::roaming_app_data_dir();
  auto desktop = os::desktop_dir();
  ASSERT_TRUE(roaming && desktop);
  EXPECT_EQ(roaming->wstring(), roaming_.wstring());
  EXPECT_EQ(desktop->wstring(), desktop_.wstring());
}

TEST_F(UnicodeShellFolders, UninstallFindsSettingsAndShortcutThere) {
  const auto config = roaming_ / L"NoltBootstrapper\\config.json";
  const auto shortcut = desktop_ / L"Nolt.lnk";
  const auto install = base_ / L"Kurulum \u011f\u015f";
  std::filesystem::create_directories(config.parent_path());
  std::filesystem::create_directories(install);
  ASSERT_TRUE(os::write_file(install / L"Nolt.exe", "x"));
  ASSERT_TRUE(os::write_file(
      config, "{\n  \"installDir\": \"" + win_test::json_text(win_test::utf8(install)) + "\"\n}"));
  ASSERT_TRUE(os::write_file(shortcut, "shortcut"));

  EXPECT_EQ(win_test::run_uninstall(), 0);
  EXPECT_FALSE(std::filesystem::exists(config));
  EXPECT_FALSE(std::filesystem::exists(shortcut));
  // The removal runs detached; a loaded machine may take long to start cmd under Wine.
  for (int i = 0; i < 600 && std::filesystem::exists(install); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  EXPECT_FALSE(std::filesystem::exists(install));
}

TEST_F(UnicodeShellFolders, ANonAsciiDesktopIsStillProtected) {
  const auto config = roaming_ / L"NoltBootstrapper\\config.json";
  std::filesystem::create_directories(config.parent_path());
  const auto sentinel = desktop_ / L"kalacak.txt";
  ASSERT_TRUE(os::write_file(sentinel, "keep"));
  ASSERT_TRUE(os::write_file(
      config, "{\n  \"installDir\": \"" + win_test::json_text(win_test::utf8(desktop_)) + "\"\n}"));
  EXPECT_EQ(win_test::run_uninstall(), 0);
  // Nothing is started for it; a removal, had one started, would be done well within this.
  std::this_thread::sleep_for(std::chrono::seconds(3));
  EXPECT_TRUE(std::filesystem::exists(sentinel));
}

}  // namespace
