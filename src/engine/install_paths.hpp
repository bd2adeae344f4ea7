#pragma once
// Path rules of an installation: where a listed file lands, its temporary name, which manifest
// paths are allowed, and when two paths name the same file.
#include <optional>
#include <string>
#include <string_view>

namespace engine {

// The part of a file name after its last "."; none when there is no "." or the only one leads.
std::optional<std::string_view> file_extension(std::string_view file_name);

// The name with its extension replaced by "part", or ".part" appended when it has none.
std::string temporary_file_name(std::string_view file_name);

// The install folder joined with a manifest path; "/" and "\" both separate in the manifest.
std::string local_path(std::string_view install_dir, std::string_view manifest_path);

// The local path's temporary file: same folder, name by temporary_file_name.
std::string temporary_path(std::string_view local);

// A manifest path must stay inside the install folder: no leading separator, no ":", no "..".
bool is_allowed_manifest_path(std::string_view manifest_path);

// Component-wise comparison: "/" and "\" alike, empty and "." components skipped, drive letter
// case ignored, everything else exact.
bool same_path(std::string_view a, std::string_view b);

}  // namespace engine
