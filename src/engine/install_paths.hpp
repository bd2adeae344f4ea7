#pragma once
// Path rules of an installation: where a listed file lands, its temporary name, which manifest
// paths are allowed, and when two paths name the same file.
#include <cstddef>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/manifest.hpp"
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
// compares paths (either separator; letter case ignored on Windows). Built once per run and kept
// for all of it, so each path is held as one comparable key in a shared text, found by a binary
// search: a few dozen bytes per listed file.
class TakenPaths {
 public:
  TakenPaths() = default;
  // The local paths of the listed manifest paths in install_dir.
  TakenPaths(const std::filesystem::path& install_dir, std::span<const ManifestFile> listed);
  // True when the path is a listed path or a folder on the way to one.
  bool contains(const std::filesystem::path& path) const;

 private:
  struct Key {
    std::size_t offset = 0;
    std::size_t size = 0;
  };
  std::string_view key_text(Key key) const;

  std::string text_;       // the listed paths' keys, one after another
  std::vector<Key> keys_;  // sorted by their text, each once: the listed paths and their folders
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
