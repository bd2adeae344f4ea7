/*
 * Splits path text into names and builds comparison keys from them. path_key turns a path into a
 * drive piece, a root marker and one key per name, and same_path and path_leads_to compare those
 * vectors, so the platform's case rules enter only through path_name_key.
 */
#include "os/path_names.hpp"

#include <algorithm>

#include "os/ascii_text.hpp"
#include "os/path_text.hpp"

namespace os {

void path_names(std::string_view text, std::vector<std::string_view>& names) {
  names.clear();
  std::size_t start = 0;
  // Runs one past the end so that the last name, which has no separator after it, is pushed too:
  // "a//b/" gives "a" and "b", and the empty runs are dropped because i equals start there.
  for (std::size_t i = 0; i <= text.size(); ++i) {
    if (i < text.size() && !is_path_separator(text[i])) continue;
    if (i > start) names.push_back(text.substr(start, i - start));
    start = i + 1;
  }
}

std::vector<std::string_view> path_names(std::string_view text) {
  std::vector<std::string_view> names;
  path_names(text, names);
  return names;
}

bool same_path_name(std::string_view a, std::string_view b) {
  return a == b || path_name_key(a) == path_name_key(b);
}

std::vector<std::string> path_key(const std::filesystem::path& path) {
  const std::string text = path_utf8(path);
  std::string_view rest = text;
  std::vector<std::string> key;
  if (starts_with_drive(rest)) {
    // The letter is lowered, so "C:" and "c:" give the same piece.
    key.push_back({ascii_lower(rest[0]), ':'});
    rest.remove_prefix(2);
  }
  // Always a root piece, so that no relative path leads to an absolute one.
  key.emplace_back(!rest.empty() && is_path_separator(rest.front()) ? "/" : "");
  for (const std::string_view name : path_names(rest)) {
    if (name != ".") key.push_back(path_name_key(name));
  }
  return key;
}

bool same_path(const std::filesystem::path& a, const std::filesystem::path& b) {
  return path_key(a) == path_key(b);
}

bool path_leads_to(const std::filesystem::path& outer, const std::filesystem::path& inner) {
  const auto outer_key = path_key(outer);
  const auto inner_key = path_key(inner);
  // A prefix match over whole pieces: "/a" leads to "/a/b", while "/a" and "a" already differ at
  // the root piece.
  return outer_key.size() <= inner_key.size() &&
         std::equal(outer_key.begin(), outer_key.end(), inner_key.begin());
}

}  // namespace os
