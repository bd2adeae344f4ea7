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

TakenPaths::TakenPaths(const std::filesystem::path& install_dir,
                       std::span<const ManifestFile> listed) {
  std::vector<std::size_t> ends;
  std::size_t previous = 0;  // where the previous key starts in text_
  for (const ManifestFile& file : listed) {
    const std::size_t offset = text_.size();
    ends.clear();
    for (const std::string& piece : os::path_key(local_path(install_dir, file.path))) {
      text_ += piece;
      text_ += '/';
      ends.push_back(text_.size() - offset);
    }
    // A folder the previous key shares is already in; listed files mostly come folder by folder.
    const std::string_view key = std::string_view(text_).substr(offset);
    const std::string_view before = std::string_view(text_).substr(previous, offset - previous);
    std::size_t shared = 0;
    while (shared < key.size() && shared < before.size() && key[shared] == before[shared]) ++shared;
    for (const std::size_t end : ends) {
      if (end > shared || end == key.size()) {
        keys_.push_back({offset, end});
      }
    }
    previous = offset;
  }
  const auto less = [&](Key a, Key b) { return key_text(a) < key_text(b); };
  const auto equal = [&](Key a, Key b) { return key_text(a) == key_text(b); };
  std::sort(keys_.begin(), keys_.end(), less);
  keys_.erase(std::unique(keys_.begin(), keys_.end(), equal), keys_.end());
  keys_.shrink_to_fit();
  text_.shrink_to_fit();
}

std::string_view TakenPaths::key_text(Key key) const {
  return std::string_view(text_).substr(key.offset, key.size);
}

bool TakenPaths::contains(const std::filesystem::path& path) const {
  std::string key;
  for (const std::string& piece : os::path_key(path)) {
    key += piece;
    key += '/';
  }
  const auto at =
      std::lower_bound(keys_.begin(), keys_.end(), key,
                       [&](Key k, const std::string& text) { return key_text(k) < text; });
  return at != keys_.end() && key_text(*at) == key;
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
