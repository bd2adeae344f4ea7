#pragma once
// Whether this platform can hold every listed file apart: each name one it can make, each
// temporary name too, and no two paths that reach the same file or folder.
#include <expected>
#include <string>

#include "engine/manifest.hpp"

namespace engine {

// The first listed path that breaks it, as the run's error text; paths that passed the manifest
// path rule only.
std::expected<void, std::string> check_manifest_names(const Manifest& manifest);

}  // namespace engine
