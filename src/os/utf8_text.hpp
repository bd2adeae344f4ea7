#pragma once
// The one UTF-8 decoder of every layer: strict checks, decoding with replacement, and the step
// both are built from. Strict means no overlong forms, no surrogates, nothing above U+10FFFF.
#include <cstddef>
#include <string>
#include <string_view>

namespace os {

// The sequence at text[at]: its code point and length when well-formed; else the length of its
// maximal subpart (at least 1), which one U+FFFD replaces, as the Unicode Standard recommends.
struct Utf8Sequence {
  char32_t code_point = 0;
  std::size_t length = 0;
  bool well_formed = false;
};
Utf8Sequence decode_utf8_at(std::string_view text, std::size_t at);

bool is_valid_utf8(std::string_view text);

// Cannot fail: each maximal subpart of an ill-formed sequence becomes one U+FFFD.
std::string decode_utf8_lossy(std::string bytes);

}  // namespace os
