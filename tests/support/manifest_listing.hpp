#pragma once
// A version file that lists the given paths, each 4 bytes long.
#include <string>
#include <vector>

#include "engine/manifest.hpp"

namespace test_support {

inline engine::Manifest listing(const std::vector<std::string>& paths) {
  engine::Manifest manifest;
  for (const auto& path : paths) manifest.files.push_back({path, 4});
  return manifest;
}

}  // namespace test_support
