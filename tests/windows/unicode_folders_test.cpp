// Known folders with non-ASCII names (Turkish user folders): the program's UTF-8 text must reach
// Windows as the same names. The test points Wine's per-user shell folders elsewhere for a while.
#include <gtest/gtest.h>
#include <windows.h>

#include <chrono>
#include <thread>

#include "engine/run.hpp"
#include "engine/shortcut.hpp"
#include "os/files.hpp"
#include "os/folders.hpp"
#include "os/path_text.hpp"
#include "os/process.hpp"
#include "os/self.hpp"
#include "tests/windows/registry.hpp"
#include "tests/windows/settings_file.hpp"
#include "tests/windows/user_folders.hpp"
#include "tests/windows/win_support.hpp"

namespace {

class UnicodeShellFolders : public ::testing::Test {
 protected:
  test_support::TempFolder base_;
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
  std::filesystem::create_directories(install);
  ASSERT_TRUE(os::write_file(install / L"Nolt.exe", "x"));
  win_test::store_install_dir(win_test::utf8(install));
  ASSERT_TRUE(os::write_file(shortcut, "shortcut"));

  EXPECT_EQ(win_test::run_uninstall(), 0);
  EXPECT_FALSE(std::filesystem::exists(config));
  EXPECT_FALSE(std::filesystem::exists(shortcut));
  EXPECT_TRUE(win_test::gone_within_a_minute(install));
}

TEST_F(UnicodeShellFolders, ANonAsciiDesktopIsStillProtected) {
  const auto sentinel = desktop_ / L"kalacak.txt";
  ASSERT_TRUE(os::write_file(sentinel, "keep"));
  win_test::store_install_dir(win_test::utf8(desktop_));
  EXPECT_EQ(win_test::run_uninstall(), 0);
  // Nothing is started for it; a removal, had one started, would be done well within this.
  std::this_thread::sleep_for(std::chrono::seconds(3));
  EXPECT_TRUE(std::filesystem::exists(sentinel));
}

// A Turkish user's profile with a folder named with typographic quotes: every name must reach the
// shortcut and the uninstall entry as it is, not through a narrow code page.
class TurkishProfileFinish : public UnicodeShellFolders {
 protected:
  static constexpr std::string_view PROFILE = "C:\\Users\\G\u00f6khan \u015ei\u015fli";
  static constexpr std::string_view INSTALL =
      "C:\\Users\\G\u00f6khan \u015ei\u015fli\\Oyunlar\\Nolt \u2018beta\u2019";

  void SetUp() override {
    remove_profile();
    win_test::reg_delete(key_);
  }
  void TearDown() override {
    win_test::reg_delete(key_);
    remove_profile();
  }
  static void remove_profile() {
    std::error_code ignored;
    std::filesystem::remove_all(os::utf8_path(PROFILE), ignored);
  }

  const std::string key_{engine::UNINSTALL_KEY};
};

TEST_F(TurkishProfileFinish, ShortcutAndUninstallEntryHoldTheNamesByteForByte) {
  const std::string install(INSTALL);
  const std::string target = install + "\\Nolt Bootstrapper.exe";
  std::error_code error;
  std::filesystem::create_directories(os::utf8_path(install), error);
  ASSERT_FALSE(error) << error.message();

  // This test program stands in for the bootstrapper: its name ends in "exe", so it is copied.
  engine::finish_install(os::utf8_path(install), os::own_executable_path());
  EXPECT_TRUE(std::filesystem::is_regular_file(os::utf8_path(target)));

  const auto shortcut = os::read_file(desktop_ / L"Nolt.lnk");
  EXPECT_EQ(shortcut ? *shortcut : "<" + shortcut.error() + ">",
            "TargetPath=" + target + "\n" + "WorkingDirectory=" + install + "\n" +
                "IconLocation=" + target + ",0\n" + "Description=Nolt\n");

  const std::pair<std::string, std::string> expected[] = {
      {"DisplayName", "Nolt"},
      {"Publisher", "Nolt"},
      {"DisplayVersion", "1.0.0-beta"},
      {"DisplayIcon", "\"" + install + "\\Nolt.exe\""},
      {"UninstallString", "\"" + target + "\" --uninstall"},
      {"NoModify", "1"},
      {"EstimatedSize", "180000"},
  };
  for (const auto& [name, data] : expected) {
    EXPECT_EQ(win_test::registry_text(key_, name).value_or("<missing>"), data) << name;
  }
}

}  // namespace
