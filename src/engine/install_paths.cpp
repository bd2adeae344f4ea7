#include "engine/install_paths.hpp"

#include <algorithm>
#include <filesystem>
#include <vector>

#include "os/ascii_text.hpp"
#include "os/folders.hpp"
#include "os/path_text.hpp"

namespace engine {
namespace {

bool is_separator(char c) { return c == '/' || c == '\\'; }

std::vector<std::string_view> components(std::string_view path) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  for (std::size_t i = 0; i <= path.size(); ++i) {
    if (i == path.size() || is_separator(path[i])) {
      parts.push_back(path.substr(start, i - start));
      start = i + 1;
    }
  }
  return parts;
}

bool is_drive(std::string_view part) {
  return part.size() == 2 && part[1] == ':' &&
         ((part[0] >= 'a' && part[0] <= 'z') || (part[0] >= 'A' && part[0] <= 'Z'));
}

// The path as comparable pieces: an optional drive, a root marker, then the named components.
std::vector<std::string> comparable(std::string_view path) {
  std::vector<std::string> out;
  auto parts = components(path);
  std::size_t first = 0;
  if (!parts.empty() && is_drive(parts[0])) {
    out.push_back({os::ascii_lower(parts[0][0]), ':'});
    path.remove_prefix(2);
    first = 1;
  }
  if (!path.empty() && is_separator(path.front())) out.emplace_back("/");
  for (std::size_t i = first; i < parts.size(); ++i) {
    if (!parts[i].empty() && parts[i] != ".") out.emplace_back(parts[i]);
  }
  return out;
}

// Comparable pieces with ASCII letters folded, as Windows matches names.
std::vector<std::string> folded(std::string_view path) {
  auto parts = comparable(path);
  for (auto& part : parts) {
    for (char& c : part) c = os::ascii_lower(c);
  }
  return parts;
}

// True when candidate is path itself or a folder on the way to it.
bool leads_to(const std::vector<std::string>& candidate, const std::vector<std::string>& path) {
  return candidate.size() <= path.size() &&
         std::equal(candidate.begin(), candidate.end(), path.begin());
}

}  // namespace

std::optional<std::string_view> file_extension(std::string_view file_name) {
  const auto dot = file_name.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return std::nullopt;
  return file_name.substr(dot + 1);
}

std::string temporary_file_name(std::string_view file_name) {
  const auto extension = file_extension(file_name);
  std::string name(file_name.substr(0, file_name.size() - (extension ? extension->size() : 0)));
  if (!extension) name += '.';
  return name + "part";
}

std::string local_path(std::string_view install_dir, std::string_view manifest_path) {
  std::string relative(manifest_path);
  std::replace(relative.begin(), relative.end(), '\\', '/');
  return os::join_path(install_dir, relative);
}

std::string temporary_path(std::string_view local) {
  std::filesystem::path path = os::utf8_path(local);
  path.replace_filename(os::utf8_path(temporary_file_name(os::path_utf8(path.filename()))));
  return os::path_utf8(path);
}

TakenPaths::TakenPaths(std::span<const std::string> listed_locals) {
  for (const auto& listed : listed_locals) {
    auto pieces = folded(listed);
    while (!pieces.empty() && taken_.insert(pieces).second) pieces.pop_back();
  }
}

bool TakenPaths::contains(std::string_view path) const { return taken_.contains(folded(path)); }

std::string free_temporary_path(std::string_view local, const TakenPaths& taken) {
  const auto own = folded(local);
  std::string candidate = temporary_path(local);
  for (;;) {
    const auto pieces = folded(candidate);
    if (!leads_to(pieces, own) && !taken.contains(candidate)) return candidate;
    candidate += ".part";
  }
}

bool has_control_character(std::string_view text) {
  return std::any_of(text.begin(), text.end(), [](char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte < 0x20 || byte == 0x7F;
  });
}

bool is_allowed_manifest_path(std::string_view manifest_path) {
  if (!manifest_path.empty() && is_separator(manifest_path.front())) return false;
  if (manifest_path.find(':') != std::string_view::npos) return false;
  const auto parts = components(manifest_path);
  return std::none_of(parts.begin(), parts.end(), [](std::string_view p) { return p == ".."; });
}

bool same_path(std::string_view a, std::string_view b) { return comparable(a) == comparable(b); }

}  // namespace engine
