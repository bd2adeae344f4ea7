#pragma once
// Paths and the program's UTF-8 text. A path made from a std::string goes through the platform's
// narrow code page, which on Windows is not UTF-8; these two never do.
#include <filesystem>
#include <string>
#include <string_view>

namespace os {

inline std::filesystem::path utf8_path(std::string_view text) {
  return std::filesystem::path(
      std::u8string_view(reinterpret_cast<const char8_t*>(text.data()), text.size()));
}

inline std::string path_utf8(const std::filesystem::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

}  // namespace os
