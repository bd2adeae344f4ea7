#include "engine/install_paths.hpp"

#include <algorithm>
#include <filesystem>
#include <vector>

#include "os/ascii_text.hpp"
#include "os/path_names.hpp"
#include "os/path_text.hpp"

namespace engine {
namespace {

bool is_drive(std::string_view path) {
  return path.size() >= 2 && path[1] == ':' &&
         ((path[0] >= 'a' && path[0] <= 'z') || (path[0] >= 'A' && path[0] <= 'Z')) &&
         (path.size() == 2 || os::is_path_separator(path[2]));
}

// The path as comparable pieces: an optional drive (its letter's case never counts), a root
// marker, then each name as this platform compares it; empty and "." names skipped.
std::vector<std::string> comparable(std::string_view path) {
  std::vector<std::string> out;
  if (is_drive(path)) {
    out.push_back({os::ascii_lower(path[0]), ':'});
    path.remove_prefix(2);
  }
  if (!path.empty() && os::is_path_separator(path.front())) out.emplace_back("/");
  for (const std::string_view name : os::path_names(path)) {
    if (name != ".") out.push_back(os::path_name_key(name));
  }
  return out;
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

std::filesystem::path local_path(const std::filesystem::path& install_dir,
                                 std::string_view manifest_path) {
  std::string relative(manifest_path);
  std::replace(relative.begin(), relative.end(), '\\', '/');
  return os::join_name(install_dir, relative);
}

std::filesystem::path temporary_path(const std::filesystem::path& local) {
  std::filesystem::path path = local;
  path.replace_filename(os::utf8_path(temporary_file_name(os::path_utf8(path.filename()))));
  return path;
}

TakenPaths::TakenPaths(std::span<const std::filesystem::path> listed_locals) {
  for (const auto& listed : listed_locals) {
    auto pieces = comparable(os::path_utf8(listed));
    while (!pieces.empty() && taken_.insert(pieces).second) pieces.pop_back();
  }
}

bool TakenPaths::contains(const std::filesystem::path& path) const {
  return taken_.contains(comparable(os::path_utf8(path)));
}

std::filesystem::path free_temporary_path(const std::filesystem::path& local,
                                          const TakenPaths& taken) {
  const auto own = comparable(os::path_utf8(local));
  std::filesystem::path candidate = temporary_path(local);
  for (;;) {
    if (!leads_to(comparable(os::path_utf8(candidate)), own) && !taken.contains(candidate)) {
      return candidate;
    }
    candidate += os::utf8_path(".part");
  }
}

bool has_control_character(std::string_view text) {
  return std::any_of(text.begin(), text.end(), [](char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte < 0x20 || byte == 0x7F;
  });
}

bool is_allowed_manifest_path(std::string_view manifest_path) {
  if (!manifest_path.empty() && os::is_path_separator(manifest_path.front())) return false;
  if (manifest_path.find(':') != std::string_view::npos) return false;
  const auto parts = os::path_names(manifest_path);
  return std::none_of(parts.begin(), parts.end(), [](std::string_view p) { return p == ".."; });
}

bool same_path(std::string_view a, std::string_view b) { return comparable(a) == comparable(b); }

}  // namespace engine
