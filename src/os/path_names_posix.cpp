#include <climits>

#include "os/path_names.hpp"

namespace os {

// POSIX file systems tell every byte apart.
std::string path_name_key(std::string_view name) { return std::string(name); }

std::string_view stored_file_name(std::string_view name) { return name; }

std::expected<void, std::string> check_file_name(std::string_view name) {
  // Linux file systems hold names of up to NAME_MAX bytes.
  if (name.size() > NAME_MAX) {
    return std::unexpected("is longer than " + std::to_string(NAME_MAX) + " bytes");
  }
  return {};
}

std::optional<std::size_t> removal_path_limit() { return std::nullopt; }

}  // namespace os
