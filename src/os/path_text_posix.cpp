#include "os/path_text.hpp"

namespace os {

// A POSIX path is its bytes: std::string is its native form, so nothing is converted.
std::filesystem::path utf8_path(std::string_view text) {
  return std::filesystem::path(std::string(text));
}

std::string path_utf8(const std::filesystem::path& path) { return path.native(); }

std::expected<std::filesystem::path, std::string> exact_utf8_path(std::string_view text) {
  return utf8_path(text);
}

}  // namespace os
