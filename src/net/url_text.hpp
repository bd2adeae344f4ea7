#pragma once
// Byte-level helpers of the URL parser: percent-encoding, percent-decoding and case.
#include <string>
#include <string_view>

#include "os/ascii_text.hpp"
#include "os/percent_decode.hpp"

namespace net {

// The percent-encode sets of the URL Standard; each holds the ones before it, except that the
// fragment set lacks "#" and the query sets lack "`".
enum class EncodeSet { c0_control, fragment, query, special_query, path, userinfo };

bool needs_encoding(unsigned char c, EncodeSet set);
// Every byte of text in set becomes "%XX" (upper-case hex).
std::string percent_encode(std::string_view text, EncodeSet set);
void append_percent_encoded(std::string& out, unsigned char c, EncodeSet set);
using os::ascii_lowercase;
using os::hex_digit_value;
using os::percent_decode;

}  // namespace net
