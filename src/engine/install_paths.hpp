#pragma once
// Path rules of an installation: where a listed file lands, its temporary name, which manifest
// paths are allowed, and when two paths name the same file.
#include <filesystem>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "os/path_names.hpp"

namespace engine {

// The part of a file name after its last "."; none when there is no "." or the only one leads.
std::optional<std::string_view> file_extension(std::string_view file_name);

// The name with its extension replaced by "part", or ".part" appended when it has none.
std::string temporary_file_name(std::string_view file_name);

// The install folder joined with a manifest path; "/" and "\" both separate in the manifest.
std::filesystem::path local_path(const std::filesystem::path& install_dir,
                                 std::string_view manifest_path);

// The local path's temporary file: same folder, name by temporary_file_name.
std::filesystem::path temporary_path(const std::filesystem::path& local);

// The listed local paths of a run and every folder on the way to one, compared as this platform
// compares paths (either separator; letter case ignored on Windows). Built once per run: a lookup
// costs one tree search.
class TakenPaths {
 public:
  TakenPaths() = default;
  explicit TakenPaths(std::span<const std::filesystem::path> listed_locals);
  // True when the path is a listed path or a folder on the way to one.
  bool contains(const std::filesystem::path& path) const;

 private:
  std::set<std::vector<std::string>> taken_;
};

// The temporary file for one of the listed local paths: temporary_path when that is free, else
// with ".part" added until it is. Free means neither the local path itself, nor any taken path,
// so a temporary file never empties, replaces or deletes a listed file.
std::filesystem::path free_temporary_path(const std::filesystem::path& local,
                                          const TakenPaths& taken);

// A manifest path must stay inside the install folder: no leading separator, no ":", no "..".
bool is_allowed_manifest_path(std::string_view manifest_path);

using os::has_control_character;

}  // namespace engine
