// Text between UTF-8 and UTF-16: the exact conversion refuses what is not UTF-8, the lossy one
// puts U+FFFD in its place.
#include <gtest/gtest.h>

#include <string>

#include "os/path_text.hpp"
#include "os/utf16_win32.hpp"

namespace {

TEST(WindowsText, ExactConversionRefusesWhatIsNotUtf8) {
  const std::pair<std::string, std::wstring> good[] = {
      {"", L""},
      {"g\xC3\xB6khan \xC5\x9Fi\xC5\x9Fli", L"g\u00f6khan \u015fi\u015fli"},
      {"\xF0\x9F\x98\x80", L"\U0001F600"},
      {std::string("a\0b", 3), std::wstring(L"a\0b", 3)},
  };
  for (const auto& [text, wide] : good) {
    const auto exact = os::to_utf16_exact(text);
    ASSERT_TRUE(exact) << text << ": " << exact.error();
    EXPECT_EQ(*exact, wide) << text;
    EXPECT_EQ(os::to_utf16(text), wide) << text;
    EXPECT_EQ(os::exact_utf8_path(text).value().native(), wide) << text;
  }
  // A cut sequence, a byte that never starts one, an encoded surrogate, an overlong "/".
  for (const std::string text : {"ab\xC3",
                                 "a\xFF"
                                 "b",
                                 "\xED\xA0\x80", "\xC0\xAF"}) {
    const auto exact = os::to_utf16_exact(text);
    ASSERT_FALSE(exact) << text;
    EXPECT_TRUE(exact.error().ends_with("(os error 1113)")) << exact.error();
    EXPECT_FALSE(os::exact_utf8_path(text)) << text;
    EXPECT_NE(os::to_utf16(text).find(L'\uFFFD'), std::wstring::npos) << text;
  }
}

}  // namespace
