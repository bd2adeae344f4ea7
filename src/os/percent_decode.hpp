#pragma once
// Percent-decoding of URL text, for the URL parser and the page's asset requests alike.
#include <string>
#include <string_view>

#include "os/ascii_text.hpp"

namespace os {

// "%XX" becomes its byte; a "%" not followed by two hex digits stays as it is.
inline std::string percent_decode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const int high = i + 2 < text.size() ? hex_digit_value(text[i + 1]) : -1;
    const int low = i + 2 < text.size() ? hex_digit_value(text[i + 2]) : -1;
    if (text[i] == '%' && high >= 0 && low >= 0) {
      out += static_cast<char>(high * 16 + low);
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

}  // namespace os
