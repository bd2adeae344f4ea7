#include "os/folders.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "os/files.hpp"
#include "os/path_text.hpp"
#include "tests/support/scoped_env.hpp"
#include "tests/support/temp_folder.hpp"

namespace {

using Lookup = std::function<std::expected<std::filesystem::path, std::string>()>;

struct FolderCase {
  const char* name;
  Lookup lookup;
  const char* variable;
  std::optional<std::string> value;
  std::string expected;
};

TEST(KnownFolders, MapXdgVariablesAndHomeFallbacks) {
  const FolderCase cases[] = {
      {"roaming set", os::roaming_app_data_dir, "XDG_CONFIG_HOME", "/x/config", "/x/config"},
      {"roaming unset", os::roaming_app_data_dir, "XDG_CONFIG_HOME", std::nullopt, "/h/.config"},
      {"roaming relative", os::roaming_app_data_dir, "XDG_CONFIG_HOME", "rel", "/h/.config"},
      {"roaming empty", os::roaming_app_data_dir, "XDG_CONFIG_HOME", "", "/h/.config"},
      {"local set", os::local_app_data_dir, "XDG_DATA_HOME", "/x/data", "/x/data"},
      {"local unset", os::local_app_data_dir, "XDG_DATA_HOME", std::nullopt, "/h/.local/share"},
      {"desktop set", os::desktop_dir, "XDG_DESKTOP_DIR", "/x/desk", "/x/desk"},
      {"desktop unset", os::desktop_dir, "XDG_DESKTOP_DIR", std::nullopt, "/h/Desktop"},
  };
  for (const auto& c : cases) {
    test_support::ScopedEnv env;
    env.set("HOME", "/h");
    for (const char* v : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_DESKTOP_DIR"}) {
      env.set(v, std::nullopt);
    }
    env.set(c.variable, c.value);
    auto found = c.lookup();
    ASSERT_TRUE(found.has_value()) << c.name << ": " << found.error();
    EXPECT_EQ(found->string(), c.expected) << c.name;
  }
}

TEST(KnownFolders, DesktopFromUserDirsFile) {
  test_support::TempFolder temp;
  const std::pair<const char*, std::string> cases[] = {
      {"XDG_DESKTOP_DIR=\"$HOME/Bureau\"\n", "/h/Bureau"},
      {"# c\nXDG_MUSIC_DIR=\"$HOME/M\"\nXDG_DESKTOP_DIR=\"/abs/desk\"\n", "/abs/desk"},
      {"XDG_DESKTOP_DIR=\"$HOME\"\n", "/h"},
      {"XDG_DESKTOP_DIR=\"relative\"\n", "/h/Desktop"},
      // Read as GLib and xdg-user-dirs read the file.
      {"  XDG_DESKTOP_DIR = \"$HOME/Masa\u00fcst\u00fc\"\n", "/h/Masa\u00fcst\u00fc"},
      {"\tXDG_DESKTOP_DIR\t=\t\"/abs/desk/\"\n", "/abs/desk"},
      {"XDG_DESKTOP_DIR=\"$HOME/Bureau\"\r\nXDG_MUSIC_DIR=\"$HOME/M\"\r\n", "/h/Bureau"},
      {"XDG_DESKTOP_DIR=\"$HOME/A\"\nXDG_DESKTOP_DIR=\"$HOME/B\"\n", "/h/B"},
      {"XDG_DESKTOP_DIR=\"$HOME/\"", "/h"},
      {"XDG_DESKTOP_DIR=$HOME/bare\n", "/h/Desktop"},
      {"XDG_DESKTOP_DIR=\"$HOME/open\n", "/h/Desktop"},
      {"XDG_DESKTOP_DIRS=\"/abs\"\n", "/h/Desktop"},
      {"# XDG_DESKTOP_DIR=\"/abs\"\n", "/h/Desktop"},
      {"XDG_DESKTOP_DIR=\"$HOMEx\"\n", "/h/Desktop"},
  };
  for (const auto& [content, expected] : cases) {
    test_support::ScopedEnv env;
    env.set("HOME", "/h");
    env.set("XDG_DESKTOP_DIR", std::nullopt);
    env.set("XDG_CONFIG_HOME", temp.path().string());
    ASSERT_TRUE(os::write_file(temp / "user-dirs.dirs", content));
    EXPECT_EQ(os::desktop_dir().value(), expected) << content;
  }
}

TEST(KnownFolders, ListHomeBaseFoldersAndEveryXdgUserFolder) {
  test_support::TempFolder temp;
  test_support::ScopedEnv env;
  env.set("HOME", "/h");
  env.set("XDG_CONFIG_HOME", temp.path().string());
  env.set("XDG_DATA_HOME", std::nullopt);
  env.set("XDG_CACHE_HOME", std::nullopt);
  env.set("XDG_STATE_HOME", "/set/state");
  env.set("XDG_DESKTOP_DIR", std::nullopt);
  env.set("XDG_DOCUMENTS_DIR", std::nullopt);
  env.set("XDG_PICTURES_DIR", "/set/pictures");
  // Blanks, DOS line ends, a repeated key: every folder a reader of the file might take is listed.
  ASSERT_TRUE(os::write_file(temp / "user-dirs.dirs",
                             " XDG_DOCUMENTS_DIR = \"$HOME/Belgeler\"\r\n"
                             "XDG_MUSIC_DIR=\"/elsewhere/M\u00fczik/\"\r\n"
                             "XDG_PICTURES_DIR=\"$HOME/Resimler\"\n"
                             "XDG_VIDEOS_DIR=\"$HOME/Eski\"\n"
                             "XDG_VIDEOS_DIR=\"$HOME/Videolar\"\n"
                             "XDG_PUBLICSHARE_DIR=\"$HOME\"\n"));
  std::vector<std::string> listed;
  for (const auto& folder : os::known_folders()) listed.push_back(folder.string());
  std::ranges::sort(listed);
  const std::vector<std::string> expected = {
      "/elsewhere/M\u00fczik",
      "/h",
      "/h",
      "/h/.cache",
      "/h/.local/share",
      "/h/Belgeler",
      "/h/Desktop",
      "/h/Downloads",
      "/h/Eski",
      "/h/Resimler",
      "/h/Templates",
      "/h/Videolar",
      "/set/pictures",
      "/set/state",
      temp.path().string(),
  };
  auto sorted = expected;
  std::ranges::sort(sorted);
  EXPECT_EQ(listed, sorted);
}

TEST(KnownFolders, HomeComesFromEnvironmentOrPasswordDatabase) {
  test_support::ScopedEnv env;
  env.set("HOME", "/h");
  EXPECT_EQ(os::home_dir().value(), "/h");
  env.set("HOME", std::nullopt);
  auto home = os::home_dir();
  // The password database of a test machine has a home for the current user.
  ASSERT_TRUE(home.has_value()) << home.error();
  EXPECT_TRUE(home->is_absolute());
}

TEST(TempDir, PrefersRuntimeDirThenTmpdir) {
  test_support::ScopedEnv env;
  env.set("XDG_RUNTIME_DIR", "/run/user/9");
  env.set("TMPDIR", "/var/t");
  EXPECT_EQ(os::temp_dir(), "/run/user/9");
  env.set("XDG_RUNTIME_DIR", std::nullopt);
  EXPECT_EQ(os::temp_dir(), "/var/t");
  env.set("TMPDIR", std::nullopt);
  EXPECT_EQ(os::temp_dir(), "/tmp");
}

// Texts and paths join alike; a backslash is a name's byte here.
TEST(JoinPath, AddsOneSeparatorOnlyWhenNeeded) {
  const std::pair<std::string, std::string> cases[] = {
      {"/a/b", "/a/b/c"}, {"/a/b/", "/a/b/c"}, {"", "c"}, {".", "./c"}, {"C:\\a\\", "C:\\a\\/c"},
  };
  for (const auto& [folder, joined] : cases) {
    EXPECT_EQ(os::join_path(folder, "c"), joined) << folder;
    EXPECT_EQ(os::path_utf8(os::join_name(os::utf8_path(folder), "c")), joined) << folder;
  }
}

}  // namespace
