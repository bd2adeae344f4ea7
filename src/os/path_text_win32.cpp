#include <windows.h>

#include <climits>

#include "os/error.hpp"
#include "os/path_text.hpp"
#include "os/utf16_win32.hpp"

namespace os {

// std::wstring is the native form here, so the path takes the UTF-16 text as it is.
std::filesystem::path utf8_path(std::string_view text) {
  return std::filesystem::path(to_utf16(text));
}

std::string path_utf8(const std::filesystem::path& path) { return to_utf8(path.native()); }

std::expected<std::filesystem::path, std::string> exact_utf8_path(std::string_view text) {
  if (text.empty()) return std::filesystem::path();
  if (text.size() > INT_MAX) return std::unexpected(system_error_text(ERROR_FILENAME_EXCED_RANGE));
  const int length = static_cast<int>(text.size());
  const int needed =
      ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), length, nullptr, 0);
  if (needed == 0) return std::unexpected(last_error_text());
  std::wstring wide(static_cast<std::size_t>(needed), L'\0');
  ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), length, wide.data(), needed);
  return std::filesystem::path(std::move(wide));
}

}  // namespace os
