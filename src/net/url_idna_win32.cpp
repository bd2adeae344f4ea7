#include <windows.h>

#include <climits>

#include "net/url_idna.hpp"

namespace net {
namespace {

std::wstring widen(const std::string& utf8) {
  const int length = static_cast<int>(utf8.size());
  const int needed =
      ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), length, nullptr, 0);
  if (needed <= 0) return {};
  std::wstring wide(static_cast<std::size_t>(needed), L'\0');
  ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), length, wide.data(), needed);
  return wide;
}

}  // namespace

std::optional<std::string> idna_to_ascii(const std::string& domain) {
  if (domain.empty() || domain.size() > INT_MAX / 2) return std::nullopt;
  const std::wstring wide = widen(domain);
  if (wide.empty()) return std::nullopt;
  const int length = static_cast<int>(wide.size());
  const int needed = ::IdnToAscii(0, wide.data(), length, nullptr, 0);
  if (needed <= 0) return std::nullopt;
  std::wstring ascii(static_cast<std::size_t>(needed), L'\0');
  if (::IdnToAscii(0, wide.data(), length, ascii.data(), needed) != needed) return std::nullopt;
  // The answer is ASCII by definition.
  std::string out;
  out.reserve(ascii.size());
  for (const wchar_t c : ascii) {
    if (c == L'\0' || c > 0x7F) return std::nullopt;
    out += static_cast<char>(c);
  }
  return out;
}

}  // namespace net
