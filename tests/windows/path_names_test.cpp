// Names as Windows compares them, and a folder's identity whatever name reaches it.
#include "os/path_names.hpp"

#include <gtest/gtest.h>
#include <windows.h>

#include "engine/install_paths.hpp"
#include "os/file_identity.hpp"
#include "os/path_text.hpp"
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
  EXPECT_TRUE(os::path_leads_to("c:\\users", "C:\\Users\\Me\\Desktop"));
  EXPECT_FALSE(os::path_leads_to("C:\\Users\\Me\\Desktop", "C:\\Users"));
  EXPECT_TRUE(engine::same_path("C:\\Apps\\Nolt\\x.exe", "c:/APPS/nolt/X.EXE"));
  const std::vector<engine::ManifestFile> listed{{"A.PART", 1}};
  EXPECT_EQ(os::path_utf8(engine::free_temporary_path(
                os::utf8_path("C:\\i\\a.exe"), engine::TakenPaths(os::utf8_path("c:\\I"), listed))),
            "C:\\i\\a.part.part");
}

TEST(WindowsPathNames, IdentityIsTheSameByEveryName) {
  win_test::TempFolder temp;
  const auto folder = temp / L"Uzun Klas\u00f6r Ad\u0131";
  const auto other = temp / L"Ba\u015fka";
  ASSERT_TRUE(::CreateDirectoryW(folder.c_str(), nullptr));
  ASSERT_TRUE(::CreateDirectoryW(other.c_str(), nullptr));
  wchar_t short_name[MAX_PATH * 2] = {};
  ASSERT_GT(::GetShortPathNameW(folder.c_str(), short_name, MAX_PATH * 2), 0u);
  ASSERT_NE(std::wstring(short_name), folder.wstring());

  const auto identity = os::file_identity(folder);
  ASSERT_TRUE(identity) << identity.error();
  std::wstring upper = folder.wstring();
  for (wchar_t& c : upper) c = c >= L'a' && c <= L'z' ? c - L'a' + L'A' : c;
  for (const std::filesystem::path& name :
       {std::filesystem::path(short_name), std::filesystem::path(upper), folder / L"."}) {
    const auto same = os::file_identity(name);
    ASSERT_TRUE(same) << win_test::utf8(name) << ": " << same.error();
    EXPECT_EQ(*same, *identity) << win_test::utf8(name);
  }
  EXPECT_NE(os::file_identity(other).value(), *identity);
  EXPECT_FALSE(os::file_identity(temp / L"missing"));

  const auto real = os::final_path(short_name);
  ASSERT_TRUE(real) << real.error();
  EXPECT_TRUE(engine::same_path(win_test::utf8(*real), win_test::utf8(folder)))
      << win_test::utf8(*real);
}

}  // namespace
