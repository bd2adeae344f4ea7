#include "os/path_names.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "os/file_identity.hpp"
#include "tests/support/path_cases.hpp"
#include "tests/support/temp_folder.hpp"

namespace {

namespace fs = std::filesystem;

TEST(PathNames, SplitAtEitherSeparatorAndDropEmptyNames) {
  const std::pair<const char*, std::vector<std::string_view>> cases[] = {
      {"/home/u//Oyun/./Nolt/", {"home", "u", "Oyun", ".", "Nolt"}},
      {"C:\\Users\\a b\\", {"C:", "Users", "a b"}},
      {"\\\\server\\share/x", {"server", "share", "x"}},
      {"Nolt", {"Nolt"}},
      {"", {}},
      {"//", {}},
  };
  for (const auto& [text, names] : cases) EXPECT_EQ(os::path_names(text), names) << text;
}

// This file system tells every byte apart, letter case included.
TEST(PathNames, ComparedByteForByteHere) {
  EXPECT_TRUE(os::same_path_name("Desktop", "Desktop"));
  EXPECT_FALSE(os::same_path_name("Desktop", "DESKTOP"));
  EXPECT_NE(os::path_name_key("a"), os::path_name_key("A"));
}

TEST(PathNames, PathsComparedAsThisPlatformDoes) {
  test_support::check_path_cases(&test_support::PathCase::posix);
}

TEST(PathNames, ControlCharacterFromU0000ToU001FAndU007F) {
  for (const std::string& text : {std::string("x\0y", 3), std::string("a\tb"), std::string("\x1F"),
                                  std::string("a\x7F"), std::string("\n")}) {
    EXPECT_TRUE(os::has_control_character(text)) << text;
  }
  for (const char* text : {"bin/app.dll", " ~", "\xC2\x80", "\xE2\x80\xA8", ""}) {
    EXPECT_FALSE(os::has_control_character(text)) << text;
  }
}

TEST(FileIdentity, SameThroughLinksDifferentOtherwise) {
  test_support::TempFolder temp;
  fs::create_directories(temp / "real" / "inner");
  fs::create_directories(temp / "other");
  fs::create_directory_symlink(temp / "real", temp / "link");
  const auto real = os::file_identity(temp / "real");
  ASSERT_TRUE(real) << real.error();
  EXPECT_EQ(os::file_identity(temp / "link").value(), *real);
  EXPECT_EQ(os::file_identity(temp / "real" / "inner" / "..").value(), *real);
  EXPECT_NE(os::file_identity(temp / "other").value(), *real);
  EXPECT_FALSE(os::file_identity(temp / "missing"));

  const auto resolved = os::final_path(temp / "link" / "inner");
  ASSERT_TRUE(resolved) << resolved.error();
  EXPECT_EQ(*resolved, fs::canonical(temp / "real" / "inner"));
  EXPECT_FALSE(os::final_path(temp / "missing"));
}

}  // namespace
