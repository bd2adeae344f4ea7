#include "engine/install_paths.hpp"

#include <algorithm>
#include <filesystem>
#include <vector>

#include "os/path_names.hpp"
#include "os/path_text.hpp"

namespace engine {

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
    auto pieces = os::path_key(listed);
    while (!pieces.empty() && taken_.insert(pieces).second) pieces.pop_back();
  }
}

bool TakenPaths::contains(const std::filesystem::path& path) const {
  return taken_.contains(os::path_key(path));
}

std::filesystem::path free_temporary_path(const std::filesystem::path& local,
                                          const TakenPaths& taken) {
  std::filesystem::path candidate = temporary_path(local);
  for (;;) {
    if (!os::path_leads_to(candidate, local) && !taken.contains(candidate)) {
      return candidate;
    }
    candidate += os::utf8_path(".part");
  }
}

bool is_allowed_manifest_path(std::string_view manifest_path) {
  if (!manifest_path.empty() && os::is_path_separator(manifest_path.front())) return false;
  if (manifest_path.find(':') != std::string_view::npos) return false;
  const auto parts = os::path_names(manifest_path);
  return std::none_of(parts.begin(), parts.end(), [](std::string_view p) { return p == ".."; });
}

}  // namespace engine
