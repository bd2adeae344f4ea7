#include <utility>

#include "os/path_text.hpp"
#include "os/utf16_win32.hpp"

namespace os {

// std::wstring is the native form here, so the path takes the UTF-16 text as it is.
std::filesystem::path utf8_path(std::string_view text) {
  return std::filesystem::path(to_utf16(text));
}

std::string path_utf8(const std::filesystem::path& path) { return to_utf8(path.native()); }

std::expected<std::filesystem::path, std::string> exact_utf8_path(std::string_view text) {
  auto wide = to_utf16_exact(text);
  if (!wide) return std::unexpected(wide.error());
  return std::filesystem::path(std::move(*wide));
}

}  // namespace os
