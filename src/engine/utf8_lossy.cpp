#include "engine/utf8_lossy.hpp"

#include <cstddef>
#include <string_view>

namespace engine {
namespace {

constexpr std::string_view REPLACEMENT = "\xEF\xBF\xBD";

// The length of the well-formed sequence at `at`, or 0; `subpart` gets the length of the
// maximal subpart to replace when it is ill-formed (at least 1).
std::size_t sequence_length(std::string_view bytes, std::size_t at, std::size_t& subpart) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
  const unsigned char lead = byte(at);
  std::size_t length = 0;
  unsigned char second_low = 0x80;
  unsigned char second_high = 0xBF;
  if (lead < 0x80) return 1;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) second_low = 0xA0;
    if (lead == 0xED) second_high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) second_low = 0x90;
    if (lead == 0xF4) second_high = 0x8F;
  } else {
    subpart = 1;
    return 0;
  }
  std::size_t taken = 1;
  for (; taken < length; ++taken) {
    if (at + taken >= bytes.size()) break;
    const unsigned char next = byte(at + taken);
    const unsigned char low = taken == 1 ? second_low : 0x80;
    const unsigned char high = taken == 1 ? second_high : 0xBF;
    if (next < low || next > high) break;
  }
  if (taken == length) return length;
  subpart = taken;
  return 0;
}

}  // namespace

std::string decode_utf8_lossy(std::string bytes) {
  const std::string_view input = bytes;
  std::size_t at = 0;
  std::size_t subpart = 0;
  // Most bodies are well-formed: hand them back without a copy.
  while (at < input.size()) {
    const std::size_t length = sequence_length(input, at, subpart);
    if (length == 0) break;
    at += length;
  }
  if (at == input.size()) return bytes;

  std::string text;
  text.reserve(input.size() + 16);
  text.append(input.substr(0, at));
  while (at < input.size()) {
    const std::size_t length = sequence_length(input, at, subpart);
    if (length == 0) {
      text.append(REPLACEMENT);
      at += subpart;
    } else {
      text.append(input.substr(at, length));
      at += length;
    }
  }
  return text;
}

}  // namespace engine
