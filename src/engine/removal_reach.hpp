#pragma once
// Whether the uninstall could remove every file that an install into a folder puts there.
#include <cstddef>
#include <expected>
#include <filesystem>
#include <optional>
#include <span>
#include <string>

#include "engine/manifest.hpp"

namespace engine {

// Fails, naming the longest path, when a listed file, the temporary file beside it or the
// installed copy of the bootstrapper would lie past limit (os::removal_path_limit) in the
// absolute form of install_dir: such an install could never be removed again. No limit, no check.
std::expected<void, std::string> check_removal_reach(const std::filesystem::path& install_dir,
                                                     std::span<const ManifestFile> listed,
                                                     std::optional<std::size_t> limit);

}  // namespace engine
