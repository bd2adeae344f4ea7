// Names as Windows compares them, and a folder's identity whatever name reaches it.
#include "os/path_names.hpp"

#include <gtest/gtest.h>
#include <windows.h>

#include "engine/install_paths.hpp"
#include "os/file_identity.hpp"
#include "os/path_text.hpp"
#include "tests/support/path_cases.hpp"
#include "tests/windows/win_support.hpp"

namespace {

TEST(WindowsPathNames, LetterCaseNeverCounts) {
  const std::pair<const char*, const char*> same[] = {
      {"Desktop", "DESKTOP"},
      {"g\xC3\xB6khan", "G\xC3\x96KHAN"},              // ö and Ö
      {"\xC5\x9Fi\xC5\x9Fli", "\xC5\x9EI\xC5\x9ELI"},  // ş and Ş
  };
  for (const auto& [a, b] : same) {
    EXPECT_TRUE(os::same_path_name(a, b)) << a << " " << b;
    EXPECT_EQ(os::path_name_key(a), os::path_name_key(b)) << a << " " << b;
  }
  EXPECT_FALSE(os::same_path_name("Desktop", "Desktop2"));
  const std::vector<engine::ManifestFile> listed{{"A.PART", 1}};
  EXPECT_EQ(os::path_utf8(engine::free_temporary_path(
                os::utf8_path("C:\\i\\a.exe"), engine::TakenPaths(os::utf8_path("c:\\I"), listed))),
            "C:\\i\\a.part.part");
}

TEST(WindowsPathNames, PathsComparedAsWindowsDoes) {
  test_support::check_path_cases(&test_support::PathCase::windows);
}

TEST(WindowsPathNames, IdentityIsTheSameByEveryName) {
  test_support::TempFolder temp;
  const auto folder = temp / L"Uzun Klas\u00f6r Ad\u0131";
  const auto other = temp / L"Ba\u015fka";
  ASSERT_TRUE(::CreateDirectoryW(folder.c_str(), nullptr));
  ASSERT_TRUE(::CreateDirectoryW(other.c_str(), nullptr));
  const auto short_name = win_test::short_name(folder);
  ASSERT_NE(short_name.native(), folder.native());

  const auto identity = os::file_identity(folder);
  ASSERT_TRUE(identity) << identity.error();
  for (const std::filesystem::path& name :
       {short_name, std::filesystem::path(win_test::upper(folder.wstring())), folder / L"."}) {
    const auto same = os::file_identity(name);
    ASSERT_TRUE(same) << win_test::utf8(name) << ": " << same.error();
    EXPECT_EQ(*same, *identity) << win_test::utf8(name);
  }
  EXPECT_NE(os::file_identity(other).value(), *identity);
  EXPECT_FALSE(os::file_identity(temp / L"missing"));

  const auto real = os::final_path(short_name);
  ASSERT_TRUE(real) << real.error();
  EXPECT_TRUE(os::same_path(*real, folder)) << win_test::utf8(*real);
}

}  // namespace
