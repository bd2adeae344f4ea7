#include <windows.h>

#include <algorithm>
#include <climits>

#include "net/url_idna.hpp"
#include "os/utf16_win32.hpp"

namespace net {
namespace {

// One call of IdnToAscii or IdnToUnicode; empty when it refuses.
template <typename Convert>
std::wstring convert(Convert function, std::wstring_view text) {
  if (text.empty() || text.size() > INT_MAX / 2) return {};
  const int length = static_cast<int>(text.size());
  const int needed = function(0, text.data(), length, nullptr, 0);
  if (needed <= 0) return {};
  std::wstring out(static_cast<std::size_t>(needed), L'\0');
  if (function(0, text.data(), length, out.data(), needed) != needed) return {};
  return out;
}

// ASCII, lower-cased; none when anything else is in it.
std::optional<std::string> lowered_ascii(std::wstring_view text) {
  std::string out;
  out.reserve(text.size());
  for (const wchar_t c : text) {
    if (c == L'\0' || c > 0x7F) return std::nullopt;
    out += static_cast<char>(c >= L'A' && c <= L'Z' ? c - L'A' + L'a' : c);
  }
  return out;
}

// An "xn--" label must be Punycode of a name that IDNA gives back as that label; Wine passes
// broken ones through unchanged.
bool is_sound_punycode(const std::string& label) {
  const std::wstring wide(label.begin(), label.end());
  const std::wstring decoded = convert(::IdnToUnicode, wide);
  if (decoded.empty() ||
      std::all_of(decoded.begin(), decoded.end(), [](wchar_t c) { return c < 0x80; })) {
    return false;
  }
  return lowered_ascii(convert(::IdnToAscii, decoded)) == label;
}

}  // namespace

std::optional<std::string> idna_to_ascii(const std::string& domain) {
  const auto wide = os::to_utf16_exact(domain);
  if (!wide || wide->empty()) return std::nullopt;
  const auto ascii = lowered_ascii(convert(::IdnToAscii, *wide));
  if (!ascii || ascii->empty()) return std::nullopt;
  for (std::size_t start = 0; start <= ascii->size();) {
    const std::size_t dot = std::min(ascii->find('.', start), ascii->size());
    const std::string label = ascii->substr(start, dot - start);
    if (label.starts_with("xn--") && !is_sound_punycode(label)) return std::nullopt;
    start = dot + 1;
  }
  return ascii;
}

}  // namespace net
