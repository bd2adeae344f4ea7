#include "os/path_text.hpp"

#include <utility>

namespace os {

std::filesystem::path join_name(const std::filesystem::path& folder, std::string_view name) {
  constexpr auto preferred = std::filesystem::path::preferred_separator;
  // Joined as native text: libstdc++'s path += splits a name with separators wrongly.
  std::filesystem::path::string_type text = folder.native();
  if (!text.empty() && text.back() != '/' && text.back() != preferred) text += preferred;
  text += utf8_path(name).native();
  return std::filesystem::path(std::move(text));
}

}  // namespace os
