#include "os/utf8_text.hpp"

namespace os {
namespace {

constexpr std::string_view REPLACEMENT = "\xEF\xBF\xBD";

// The bytes before the first ill-formed sequence.
std::size_t well_formed_prefix(std::string_view text) {
  std::size_t at = 0;
  while (at < text.size()) {
    if (static_cast<unsigned char>(text[at]) < 0x80) {
      ++at;
      continue;
    }
    const Utf8Sequence sequence = decode_utf8_at(text, at);
    if (!sequence.well_formed) break;
    at += sequence.length;
  }
  return at;
}

}  // namespace

Utf8Sequence decode_utf8_at(std::string_view text, std::size_t at) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(at);
  if (lead < 0x80) return {lead, 1, true};
  std::size_t length = 0;
  char32_t code_point = 0;
  // The second byte's range rules out overlong forms, surrogates and values above U+10FFFF.
  unsigned char second_low = 0x80;
  unsigned char second_high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2, code_point = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3, code_point = lead & 0x0F;
    if (lead == 0xE0) second_low = 0xA0;
    if (lead == 0xED) second_high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4, code_point = lead & 0x07;
    if (lead == 0xF0) second_low = 0x90;
    if (lead == 0xF4) second_high = 0x8F;
  } else {
    return {0, 1, false};
  }
  for (std::size_t taken = 1; taken < length; ++taken) {
    const unsigned char low = taken == 1 ? second_low : 0x80;
    const unsigned char high = taken == 1 ? second_high : 0xBF;
    if (at + taken >= text.size() || byte(at + taken) < low || byte(at + taken) > high) {
      return {0, taken, false};
    }
    code_point = (code_point << 6) | (byte(at + taken) & 0x3F);
  }
  return {code_point, length, true};
}

bool is_valid_utf8(std::string_view text) { return well_formed_prefix(text) == text.size(); }

std::string decode_utf8_lossy(std::string bytes) {
  const std::string_view input = bytes;
  std::size_t at = well_formed_prefix(input);
  // Most texts are well-formed: hand them back without a copy.
  if (at == input.size()) return bytes;

  std::string text;
  text.reserve(input.size() + 16);
  text.append(input.substr(0, at));
  while (at < input.size()) {
    const Utf8Sequence sequence = decode_utf8_at(input, at);
    if (sequence.well_formed) {
      text.append(input.substr(at, sequence.length));
    } else {
      text.append(REPLACEMENT);
    }
    at += sequence.length;
  }
  return text;
}

}  // namespace os
