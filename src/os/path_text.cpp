#include "os/path_text.hpp"

#include <utility>

namespace os {
namespace {

// A separator between folder and name unless the folder is empty or already ends with one.
template <typename Char>
std::basic_string<Char> joined(std::basic_string<Char> folder, std::basic_string_view<Char> name) {
  constexpr auto separator = static_cast<Char>(std::filesystem::path::preferred_separator);
  if (!folder.empty() && folder.back() != Char('/') && folder.back() != separator) {
    folder += separator;
  }
  folder += name;
  return folder;
}

}  // namespace

std::string join_path(std::string_view folder, std::string_view name) {
  return joined(std::string(folder), name);
}

std::filesystem::path join_name(const std::filesystem::path& folder, std::string_view name) {
  // Joined as native text: libstdc++'s path += splits a name with separators wrongly.
  const auto native_name = utf8_path(name).native();
  return std::filesystem::path(joined(
      folder.native(), std::basic_string_view<std::filesystem::path::value_type>(native_name)));
}

}  // namespace os
