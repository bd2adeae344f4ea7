// The real "--uninstall" of nolt-bootstrapper.exe under Wine: Wine's reg.exe deletes the entry and
// Wine's cmd.exe removes the folder; tasklist and taskkill are the stand-ins of the test build.
// The user's shell folders point into the test's own folder; the profile cannot be moved, so a
// test only reads it.
#include <gtest/gtest.h>
#include <windows.h>
// clang-format off
#include <knownfolders.h>
#include <shlobj.h>
// clang-format on

#include <chrono>
#include <set>
#include <thread>

#include "engine/shortcut.hpp"
#include "main/settings.hpp"
#include "os/files.hpp"
#include "os/folders.hpp"
#include "os/process.hpp"
#include "os/system_tool.hpp"
#include "tests/support/temp_folder.hpp"
#include "tests/windows/registry.hpp"
#include "tests/windows/settings_file.hpp"
#include "tests/windows/user_folders.hpp"
#include "tests/windows/win_support.hpp"

namespace {

namespace fs = std::filesystem;

const std::string KEY(engine::UNINSTALL_KEY);

// What a folder holds, by name: a removal, even a partial one, changes it.
std::set<fs::path> entries(const fs::path& folder) {
  std::set<fs::path> names;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(folder, error)) {
    names.insert(entry.path().filename());
  }
  return names;
}

// Made if it is missing: a removal that an older build let through may have taken it.
fs::path known_folder(const KNOWNFOLDERID& id) {
  wchar_t* raw = nullptr;
  fs::path folder;
  if (SUCCEEDED(::SHGetKnownFolderPath(id, KF_FLAG_CREATE, nullptr, &raw))) folder = raw;
  ::CoTaskMemFree(raw);
  return folder;
}

std::wstring lower(std::wstring text) {
  for (wchar_t& c : text) c = c >= L'A' && c <= L'Z' ? c - L'A' + L'a' : c;
  return text;
}

// Every other letter flipped: no name keeps its own case.
std::wstring mixed(std::wstring text) {
  bool flip = true;
  for (wchar_t& c : text) {
    if ((c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z')) {
      if (flip) c ^= 0x20;
      flip = !flip;
    }
  }
  return text;
}

// NOLT_UNINSTALL_PROGRAM names another build of the program (the release program), else the test
// build beside this test program.
fs::path program_under_test() {
  wchar_t named[MAX_PATH * 4] = {};
  const DWORD length = ::GetEnvironmentVariableW(L"NOLT_UNINSTALL_PROGRAM", named, MAX_PATH * 4);
  if (length > 0 && length < MAX_PATH * 4) return fs::path(named);
  return win_test::own_folder() / L"nolt-bootstrapper.exe";
}

class WindowsUninstall : public ::testing::Test {
 protected:
  win_test::PrivateUserFolders user;
};

TEST_F(WindowsUninstall, RemovesShortcutEntrySettingsAndFolder) {
  const auto folder = user.base() / L"Nolt Kurulum \u00fc";
  ASSERT_TRUE(os::create_folders(folder / L"sub"));
  ASSERT_TRUE(os::write_file(folder / L"sub\\Nolt.exe", "x"));
  win_test::store_install_dir(win_test::utf8(folder));
  ASSERT_EQ(engine::desktop_shortcut_path().parent_path(), user.desktop());
  ASSERT_TRUE(os::write_file(engine::desktop_shortcut_path(), "shortcut"));
  ASSERT_TRUE(win_test::reg_set(KEY, "DisplayName", "Nolt"));

  EXPECT_EQ(win_test::run_uninstall(), 0);
  EXPECT_FALSE(fs::exists(engine::desktop_shortcut_path()));
  EXPECT_FALSE(fs::exists(shell::config_path()));
  EXPECT_FALSE(win_test::reg_key_exists(KEY));
  EXPECT_TRUE(win_test::gone_within_a_minute(folder));
  EXPECT_TRUE(fs::is_directory(user.base()));
}

// Wine's cmd expands a variable's reference even inside the removal's value: a folder text holding
// one, here the profile's, is never handed to cmd, whatever it would have named.
TEST_F(WindowsUninstall, AVariableReferenceInTheFolderKeepsIt) {
  const auto folder = user.base() / L"a%USERPROFILE%b";
  ASSERT_TRUE(os::create_folders(folder));
  ASSERT_TRUE(os::write_file(folder / L"file", "x"));
  auto home = os::home_dir();
  ASSERT_TRUE(home);
  const auto profile_before = entries(*home);
  ASSERT_FALSE(profile_before.empty());
  win_test::store_install_dir(win_test::utf8(folder));

  EXPECT_EQ(win_test::run_uninstall(), 0);
  EXPECT_FALSE(fs::exists(shell::config_path()));
  std::this_thread::sleep_for(std::chrono::seconds(3));
  EXPECT_TRUE(fs::exists(folder / L"file"));
  EXPECT_EQ(entries(*home), profile_before);
}

// Through the real mode: a known folder of the user, named in any letter case, by its short name
// or holding one, starts no removal; other folders, also inside a known one, are removed.
TEST_F(WindowsUninstall, KnownFoldersAreKeptHoweverTheyAreNamed) {
  const fs::path profile = known_folder(FOLDERID_Profile);
  const fs::path program_files = known_folder(FOLDERID_ProgramFiles);
  ASSERT_FALSE(profile.empty() || program_files.empty());
  const fs::path saved_games = user.base() / L"Saved Games";
  const fs::path desktop = user.desktop();
  const fs::path documents = user.documents();
  ASSERT_EQ(known_folder(FOLDERID_Desktop), desktop);
  ASSERT_EQ(known_folder(FOLDERID_Documents), documents);
  ASSERT_EQ(known_folder(FOLDERID_Downloads), user.downloads());

  // The private folders hold a file that must stay; the shared ones are only listed.
  const fs::path kept_files[] = {desktop / L"photo.jpg", documents / L"letter.txt",
                                 user.downloads() / L"setup.zip", saved_games / L"save.dat"};
  for (const auto& file : kept_files) ASSERT_TRUE(os::write_file(file, "mine"));
  const auto profile_before = entries(profile);
  const auto program_files_before = entries(program_files);
  ASSERT_FALSE(profile_before.empty() || program_files_before.empty());

  struct Case {
    std::wstring install_dir;
    bool kept;
  };
  const fs::path plain = user.base() / L"Oyunlar\\Nolt";
  const fs::path ampersand = user.base() / L"a&b";
  const fs::path on_desktop = desktop / L"Nolt";
  const Case cases[] = {
      {win_test::upper(profile.wstring()), true},
      {lower(profile.wstring()), true},
      {mixed(profile.wstring()), true},
      {win_test::short_name(profile).wstring(), true},
      {win_test::upper(desktop.wstring()), true},
      {lower(desktop.wstring()), true},
      {mixed(desktop.wstring()), true},
      {win_test::short_name(desktop).wstring(), true},
      {win_test::upper(documents.wstring()), true},
      {lower(documents.wstring()), true},
      {mixed(documents.wstring()), true},
      {user.downloads().wstring(), true},
      {win_test::short_name(saved_games).wstring(), true},
      {user.base().wstring(), true},  // holds them
      {program_files.wstring(), true},
      {win_test::short_name(program_files).wstring(), true},
      {plain.wstring(), false},
      {ampersand.wstring(), false},
      {on_desktop.wstring(), false},
  };
  for (const auto& folder : {plain, ampersand, on_desktop}) {
    ASSERT_TRUE(os::create_folders(folder));
    ASSERT_TRUE(os::write_file(folder / L"Nolt.exe", "x"));
  }

  for (const auto& c : cases) {
    SCOPED_TRACE(win_test::utf8(c.install_dir));
    win_test::store_install_dir(win_test::utf8(c.install_dir));
    EXPECT_EQ(win_test::run_uninstall(), 0);
    EXPECT_FALSE(fs::exists(shell::config_path()));  // the mode did run
  }
  for (const auto& c : cases) {
    if (!c.kept) {
      EXPECT_TRUE(win_test::gone_within_a_minute(c.install_dir)) << win_test::utf8(c.install_dir);
    }
  }
  // Nothing is started for the kept ones; a removal, had one started, is done by now.
  std::this_thread::sleep_for(std::chrono::seconds(3));
  for (const auto& file : kept_files) EXPECT_TRUE(fs::exists(file)) << win_test::utf8(file);
  EXPECT_EQ(entries(profile), profile_before);
  EXPECT_EQ(entries(program_files), program_files_before);
}

// Through the real "--uninstall" of the program under test, Wine's own cmd removing: folder texts
// that cmd could widen, by wildcards or by expanding a variable inside the removal's value, and
// the user's folders that are not redirected here leave everything; ordinary texts are removed.
// The variables such texts name point into the test's own folder, which is also the mode's
// working folder, so that a removal they widen stays there.
TEST_F(WindowsUninstall, TextsCmdCouldWidenAndTheUsersOtherFoldersLeaveEverything) {
  test_support::TempFolder work;
  const fs::path sandbox_profile = work / L"profile";
  const fs::path sandbox_drive = work / L"drive";
  const fs::path favorites = known_folder(FOLDERID_Favorites);
  const fs::path local_low = known_folder(FOLDERID_LocalAppDataLow);
  const fs::path program_data = known_folder(FOLDERID_ProgramData);
  ASSERT_FALSE(favorites.empty() || local_low.empty() || program_data.empty());

  struct Case {
    std::wstring install_dir;
    bool kept;
  };
  const fs::path percent = user.base() / L"a%b%c";
  const fs::path ampersand = user.base() / L"a&b";
  const fs::path turkish = user.base() / L"Oyunlar \u015ei\u015fli";
  const Case cases[] = {
      {L"*", true},
      {L"?", true},
      {(work / L"Doc*").wstring(), true},
      {L"%USERPROFILE%", true},
      {L"!USERPROFILE!", true},
      {favorites.wstring(), true},
      {local_low.wstring(), true},
      {program_data.wstring(), true},
      {percent.wstring(), false},
      {ampersand.wstring(), false},
      {turkish.wstring(), false},
      // Last: a removal of this text would take the whole drive, and the cases after it with it.
      {L"%SystemDrive%\\", true},
  };
  // "x" is what "?" would match, "Documents" what "Doc*" would.
  const fs::path kept_files[] = {work / L"x\\file",
                                 work / L"Documents\\letter.txt",
                                 sandbox_profile / L"c.txt",
                                 sandbox_drive / L"d.txt",
                                 favorites / L"nolt-wtest.url",
                                 local_low / L"nolt-wtest.dat",
                                 program_data / L"nolt-wtest.dat"};
  const auto plant = [&] {
    for (const auto& file : kept_files) {
      ASSERT_TRUE(os::create_folders(file.parent_path()) && os::write_file(file, "mine"))
          << win_test::utf8(file);
    }
    for (const auto& folder : {percent, ampersand, turkish}) {
      ASSERT_TRUE(os::create_folders(folder / L"sub"));
      ASSERT_TRUE(os::write_file(folder / L"sub\\Nolt.exe", "x"));
    }
  };
  plant();
  const auto work_before = entries(work.path());

  // One case at a time, everything planted again: a removal that one text widens shows under
  // that text.
  for (const auto& c : cases) {
    SCOPED_TRACE(win_test::utf8(c.install_dir));
    plant();
    win_test::store_install_dir(win_test::utf8(c.install_dir));
    os::Launch launch;
    launch.program = win_test::utf8(program_under_test());
    launch.args = {"--uninstall"};
    launch.in = os::Stream::null_device;
    launch.working_dir = work.path();
    launch.extra_env = {{"USERPROFILE", win_test::utf8(sandbox_profile)},
                        {"SystemDrive", win_test::utf8(sandbox_drive)}};
    const auto run = os::run_and_wait(launch);
    ASSERT_TRUE(run) << run.error();
    EXPECT_EQ(run->status.code, 0);
    EXPECT_FALSE(fs::exists(shell::config_path()));  // the mode did run
    if (!c.kept) {
      EXPECT_TRUE(win_test::gone_within_a_minute(c.install_dir));
      continue;
    }
    // A removal, had one started, is done by now.
    std::this_thread::sleep_for(std::chrono::seconds(3));
    for (const auto& file : kept_files) EXPECT_TRUE(fs::exists(file)) << win_test::utf8(file);
    EXPECT_EQ(entries(work.path()), work_before);
  }
  for (const auto& file : kept_files) {
    std::error_code ignored;
    if (!file.wstring().starts_with(work.path().wstring())) fs::remove(file, ignored);
  }
}

}  // namespace
