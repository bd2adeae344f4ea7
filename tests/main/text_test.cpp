#include "main/text.hpp"

#include <gtest/gtest.h>

#include <string>

namespace shell {
namespace {

TEST(Utf8, TrimDropsUnicodeWhiteSpaceOnly) {
  const std::pair<std::string, std::string> cases[] = {
      {" \t\n\v\f\r x y \r\n", "x y"},
      {"\xC2\x85\xC2\xA0x\xE1\x9A\x80", "x"},                      // U+0085, U+00A0, U+1680
      {"\xE2\x80\x80\xE2\x80\x8Ax\xE2\x80\xA8\xE2\x80\xA9", "x"},  // U+2000, U+200A, U+2028/9
      {"\xE2\x80\xAF\xE2\x81\x9F\xE3\x80\x80x\xE3\x80\x80", "x"},  // U+202F, U+205F, U+3000
      {"\xE2\x80\x8Bx\xE2\x80\x8B", "\xE2\x80\x8Bx\xE2\x80\x8B"},  // U+200B is not white space
      {"\xEF\xBB\xBFx", "\xEF\xBB\xBFx"},                          // nor is U+FEFF
      {" \xFF ", "\xFF"},
      {"\xA0 x", "\xA0 x"},  // a stray continuation byte is not U+00A0
      {"   ", ""},
      {"", ""},
  };
  for (const auto& [text, trimmed] : cases) {
    EXPECT_EQ(trim_unicode_whitespace(text), trimmed) << text;
  }
}

}  // namespace
}  // namespace shell
