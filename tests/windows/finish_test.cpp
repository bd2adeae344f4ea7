// The finishing steps under Wine: the uninstall entry through Wine's reg.exe, read back with
// reg query, and the shortcut script through the powershell stand-in of the test build.
#include <gtest/gtest.h>

#include "engine/shortcut.hpp"
#include "os/files.hpp"
#include "os/path_text.hpp"
#include "tests/windows/registry.hpp"
#include "tests/windows/user_folders.hpp"
#include "tests/windows/win_support.hpp"

namespace {

const std::string KEY(engine::UNINSTALL_KEY);

TEST(WindowsFinish, UninstallEntryHasItsSevenValuesExactly) {
  win_test::reg_delete(KEY);
  engine::register_uninstall(os::utf8_path("C:\\Apps\\Nolt\\Nolt Bootstrapper.exe"));
  const std::pair<const char*, const char*> expected[] = {
      {"DisplayName", "Nolt"},
      {"Publisher", "Nolt"},
      {"DisplayVersion", "1.0.0-beta"},
      {"DisplayIcon", "\"C:\\Apps\\Nolt\\Nolt.exe\""},
      {"UninstallString", "\"C:\\Apps\\Nolt\\Nolt Bootstrapper.exe\" --uninstall"},
      {"NoModify", "1"},
      {"EstimatedSize", "180000"},
  };
  for (const auto& [name, data] : expected) {
    EXPECT_EQ(win_test::reg_value(KEY, name).value_or("<missing>"), data) << name;
  }
  win_test::reg_delete(KEY);
  EXPECT_FALSE(win_test::reg_key_exists(KEY));
}

TEST(WindowsFinish, ShortcutScriptReachesPowershellWhole) {
  win_test::PrivateUserFolders user;
  const auto shortcut = engine::desktop_shortcut_path();
  ASSERT_EQ(shortcut, user.desktop() / L"Nolt.lnk");
  // A quote in the path must arrive doubled inside the script's single quotes.
  engine::create_desktop_shortcut(os::utf8_path("C:\\Apps\\O'Neil Nolt\\Nolt Bootstrapper.exe"));
  auto content = os::read_file(shortcut);
  ASSERT_TRUE(content) << content.error();
  EXPECT_EQ(*content,
            "TargetPath=C:\\Apps\\O'Neil Nolt\\Nolt Bootstrapper.exe\n"
            "WorkingDirectory=C:\\Apps\\O'Neil Nolt\n"
            "IconLocation=C:\\Apps\\O'Neil Nolt\\Nolt Bootstrapper.exe,0\n"
            "Description=Nolt\n");
}

}  // namespace
