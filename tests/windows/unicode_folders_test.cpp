// Known folders with non-ASCII names (Turkish user folders): the program's UTF-8 text must reach
// Windows as the same names. The test points Wine's per-user shell folders elsewhere for a while.
#include <gtest/gtest.h>
#include <windows.h>

#include <chrono>
#include <optional>
#include <thread>

#include "os/files.hpp"
#include "os/folders.hpp"
#include "os/process.hpp"
#include "tests/windows/win_support.hpp"

namespace {

constexpr const wchar_t* SHELL_FOLDERS =
    L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell Folders";

std::optional<std::wstring> shell_folder(const wchar_t* name) {
  wchar_t buffer[1024] = {};
  DWORD size = sizeof buffer;
  if (::RegGetValueW(HKEY_CURRENT_USER, SHELL_FOLDERS, name, RRF_RT_REG_EXPAND_SZ | RRF_NOEXPAND,
                     nullptr, buffer, &size) != ERROR_SUCCESS) {
    return std::nullopt;
  }
  return std::wstring(buffer);
}

void set_shell_folder(const wchar_t* name, const std::optional<std::wstring>& value) {
  if (!value) {
    ::RegDeleteKeyValueW(HKEY_CURRENT_USER, SHELL_FOLDERS, name);
    return;
  }
  ::RegSetKeyValueW(HKEY_CURRENT_USER, SHELL_FOLDERS, name, REG_EXPAND_SZ, value->c_str(),
                    static_cast<DWORD>((value->size() + 1) * sizeof(wchar_t)));
}

class UnicodeShellFolders : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_roaming_ = shell_folder(L"AppData");
    saved_desktop_ = shell_folder(L"Desktop");
    roaming_ = base_.path() / L"Dola\u015f\u0131m \u00fc";
    desktop_ = base_.path() / L"Masa\u00fcst\u00fc \u011f";
    std::filesystem::create_directories(roaming_);
    std::filesystem::create_directories(desktop_);
    set_shell_folder(L"AppData", roaming_.wstring());
    set_shell_folder(L"Desktop", desktop_.wstring());
  }
  void TearDown() override {
    set_shell_folder(L"AppData", saved_roaming_);
    set_shell_folder(L"Desktop", saved_desktop_);
  }

  win_test::TempFolder base_;
  std::filesystem::path roaming_;
  std::filesystem::path desktop_;

 private:
  std::optional<std::wstring> saved_roaming_;
  std::optional<std::wstring> saved_desktop_;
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
