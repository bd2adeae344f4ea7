#include "main/text.hpp"

#include <cstddef>

#include "os/utf8_text.hpp"

namespace shell {
namespace {

bool is_white_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000;
}

}  // namespace

std::string_view trim_unicode_whitespace(std::string_view text) {
  std::size_t begin = 0;
  while (begin < text.size()) {
    const os::Utf8Sequence sequence = os::decode_utf8_at(text, begin);
    if (!sequence.well_formed || !is_white_space(sequence.code_point)) break;
    begin += sequence.length;
  }
  std::size_t end = text.size();
  while (end > begin) {
    // Step back over continuation bytes to the start of the last code point (at most 4 bytes).
    std::size_t start = end - 1;
    while (start > begin && end - start < 4 &&
           (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) {
      --start;
    }
    const os::Utf8Sequence sequence = os::decode_utf8_at(text, start);
    if (!sequence.well_formed || start + sequence.length != end ||
        !is_white_space(sequence.code_point)) {
      break;
    }
    end = start;
  }
  return text.substr(begin, end - begin);
}

}  // namespace shell
