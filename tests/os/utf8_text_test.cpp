#include "os/utf8_text.hpp"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

constexpr const char* FFFD = "\xEF\xBF\xBD";

TEST(Utf8Text, StrictValidity) {
  const std::pair<std::string, bool> cases[] = {
      {"", true},
      {"plain", true},
      {"\xC4\xB0ptal \xE2\x80\xA6 \xF0\x9F\x98\x80", true},
      {"\xEF\xBB\xBF", true},  // a BOM is valid UTF-8; the settings reader rejects it
      {std::string("a\0b", 3), true},
      {"\xED\x9F\xBF\xEE\x80\x80\xF4\x8F\xBF\xBF", true},  // U+D7FF, U+E000, U+10FFFF
      {"\xC0\x80", false},                                 // overlong NUL
      {"\xE0\x80\xAF", false},                             // overlong slash
      {"\xF0\x8F\xBF\xBF", false},                         // overlong U+FFFF
      {"\xED\xA0\x80", false},                             // surrogate
      {"\xF4\x90\x80\x80", false},                         // above U+10FFFF
      {"\xE2\x80", false},                                 // cut short
      {"x\xE2\x80", false},                                // cut short at the end
      {"\x80", false},                                     // lone continuation
      {"\xFF", false},
  };
  for (const auto& [text, valid] : cases) EXPECT_EQ(os::is_valid_utf8(text), valid) << text;
}

TEST(Utf8Text, DecodesCodePointsAndTheirLengths) {
  const std::string text = "a\xC4\xB0\xE2\x80\xA6\xF0\x9F\x98\x80";
  const std::pair<char32_t, std::size_t> expected[] = {
      {U'a', 1}, {U'\u0130', 2}, {U'\u2026', 3}, {U'\U0001F600', 4}};
  std::size_t at = 0;
  for (const auto& [code_point, length] : expected) {
    const os::Utf8Sequence sequence = os::decode_utf8_at(text, at);
    EXPECT_TRUE(sequence.well_formed);
    EXPECT_EQ(sequence.code_point, code_point);
    EXPECT_EQ(sequence.length, length);
    at += sequence.length;
  }
  EXPECT_EQ(at, text.size());
}

TEST(DecodeUtf8Lossy, KeepsWellFormedText) {
  for (const std::string& text :
       std::vector<std::string>{"", "version.json", "\xC4\xB0ptal \xE2\x80\xA6 \xF0\x9F\x98\x80",
                                "\xEF\xBB\xBF{}", std::string("a\0b", 3)}) {
    EXPECT_EQ(os::decode_utf8_lossy(text), text);
  }
}

// One U+FFFD for each maximal subpart: a lead byte with the continuation bytes that fit it.
TEST(DecodeUtf8Lossy, ReplacesMaximalSubparts) {
  const std::string R = FFFD;
  const std::pair<std::string, std::string> cases[] = {
      {"\xFF\xFE{", R + R + "{"},
      {"a\xC3", "a" + R},
      {"\xE2\x82", R},
      {"\xE2\x82z", R + "z"},
      {"\xF0\x9F\x98", R},
      {"\xF0\x80\x80", R + R + R},          // F0 needs 90..BF next
      {"\xED\xA0\x80", R + R + R},          // surrogates are ill-formed
      {"\xF4\x90\x80\x80", R + R + R + R},  // above U+10FFFF
      {"\xC0\xAF", R + R},
      {"\x80\xBF", R + R},
      // The Unicode Standard's own example (table 3-8).
      {"\x61\xF1\x80\x80\xE1\x80\xC2\x62\x80\x63\x80\xBF\x64",
       "a" + R + R + R + "b" + R + "c" + R + R + "d"},
  };
  for (const auto& [bytes, text] : cases) {
    EXPECT_EQ(os::decode_utf8_lossy(bytes), text);
    EXPECT_TRUE(os::is_valid_utf8(text));
  }
}

}  // namespace
