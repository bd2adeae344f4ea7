#include "engine/utf8_lossy.hpp"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

constexpr const char* FFFD = "\xEF\xBF\xBD";

TEST(DecodeUtf8Lossy, KeepsWellFormedText) {
  for (const std::string& text :
       std::vector<std::string>{"", "version.json", "\xC4\xB0ptal \xE2\x80\xA6 \xF0\x9F\x98\x80",
                                "\xEF\xBB\xBF{}", std::string("a\0b", 3)}) {
    EXPECT_EQ(engine::decode_utf8_lossy(text), text);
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
  for (const auto& [bytes, text] : cases) EXPECT_EQ(engine::decode_utf8_lossy(bytes), text);
}

}  // namespace
