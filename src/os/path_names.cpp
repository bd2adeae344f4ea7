#include "os/path_names.hpp"

#include "os/path_text.hpp"

namespace os {

std::vector<std::string_view> path_names(std::string_view text) {
  std::vector<std::string_view> names;
  std::size_t start = 0;
  for (std::size_t i = 0; i <= text.size(); ++i) {
    if (i < text.size() && !is_path_separator(text[i])) continue;
    if (i > start) names.push_back(text.substr(start, i - start));
    start = i + 1;
  }
  return names;
}

bool same_path_name(std::string_view a, std::string_view b) {
  return a == b || path_name_key(a) == path_name_key(b);
}

bool path_leads_to(const std::filesystem::path& outer, const std::filesystem::path& inner) {
  auto in = inner.begin();
  for (const auto& element : outer) {
    if (in == inner.end() || !same_path_name(path_utf8(element), path_utf8(*in))) return false;
    ++in;
  }
  return true;
}

}  // namespace os
