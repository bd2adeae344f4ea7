// Known folders, the temp folder and the own process under Wine.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdlib>

#include "os/folders.hpp"
#include "os/path_text.hpp"
#include "os/self.hpp"
#include "tests/windows/win_support.hpp"

namespace {

// Only ASCII letters are lowered; the unsigned char cast keeps bytes above 127 valid for tolower.
std::string lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// Profile and folders are compared in lower case, so only their letters must match, not their
// case.
TEST(WindowsFolders, KnownFoldersLieInTheProfile) {
  auto home = os::home_dir();
  ASSERT_TRUE(home) << home.error();
  const std::string profile = lower(win_test::utf8(*home));
  // Pairs each folder's result with the tail it must add to the profile path.
  const struct {
    std::expected<std::filesystem::path, std::string> folder;
    std::string tail;
  } cases[] = {
      {os::roaming_app_data_dir(), "\\appdata\\roaming"},
      {os::local_app_data_dir(), "\\appdata\\local"},
      {os::desktop_dir(), "\\desktop"},
  };
  for (const auto& [folder, tail] : cases) {
    ASSERT_TRUE(folder) << folder.error();
    EXPECT_EQ(lower(win_test::utf8(*folder)), profile + tail);
    EXPECT_TRUE(std::filesystem::is_directory(*folder)) << win_test::utf8(*folder);
  }
  EXPECT_TRUE(profile.starts_with("c:\\users\\")) << profile;
}

TEST(WindowsFolders, TempFolderIsWhatTheSystemReportsFromTmp) {
  test_support::TempFolder folder;
  // An empty saved value is restored by removing TMP.
  const std::wstring saved = _wgetenv(L"TMP") ? _wgetenv(L"TMP") : L"";
  ASSERT_TRUE(::SetEnvironmentVariableW(L"TMP", folder.path().c_str()));
  const auto temp = os::temp_dir();
  ::SetEnvironmentVariableW(L"TMP", saved.empty() ? nullptr : saved.c_str());
  // GetTempPath ends the folder with a separator.
  EXPECT_EQ(win_test::utf8(temp), folder.text() + "\\");
  // This is read after the restore, so it checks the usual temp folder.
  EXPECT_TRUE(std::filesystem::is_directory(os::temp_dir()));
}

// A separator is added only when missing, and a forward slash is kept. An empty folder gives the
// bare name, and "C:" gets a backslash, giving "C:\x".
TEST(WindowsFolders, JoinUsesTheBackslash) {
  const struct {
    const char* folder;
    const char* name;
    const char* joined;
  } cases[] = {
      {"C:\\Apps\\Nolt", "Nolt.exe", "C:\\Apps\\Nolt\\Nolt.exe"},
      {"C:\\Apps\\Nolt\\", "Nolt.exe", "C:\\Apps\\Nolt\\Nolt.exe"},
      {"C:/Apps/", "Nolt.exe", "C:/Apps/Nolt.exe"},
      {"", "Nolt.exe", "Nolt.exe"},
      {"C:", "x", "C:\\x"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(os::join_path(c.folder, c.name), c.joined) << c.folder;
    // The path joiner must agree with the text joiner on every case.
    EXPECT_EQ(win_test::utf8(os::join_name(os::utf8_path(c.folder), c.name)), c.joined) << c.folder;
  }
}

TEST(WindowsSelf, OwnPathAndId) {
  auto own = os::own_executable_path();
  ASSERT_TRUE(own) << own.error();
  EXPECT_EQ(lower(win_test::utf8(own->filename())), "windows_os_tests.exe");
  EXPECT_TRUE(std::filesystem::is_regular_file(*own));
  EXPECT_EQ(os::current_pid(), ::GetCurrentProcessId());
  EXPECT_NE(os::current_pid(), 0u);
}

}  // namespace
