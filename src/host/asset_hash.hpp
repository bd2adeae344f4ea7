#pragma once
// The hash that places the stored paths in their table; the build-time embedder and the lookup
// must agree on it, hence one inline definition.
#include <cstdint>
#include <string_view>

namespace host {

// FNV-1a with the seed folded into the basis, then a final mix so the low bits depend on every
// byte.
constexpr std::uint32_t asset_path_hash(std::string_view path, std::uint32_t seed) {
  std::uint32_t hash = 2166136261u ^ (seed * 0x9e3779b9u);
  for (char c : path) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 16777619u;
  }
  hash ^= hash >> 16;
  hash *= 0x85ebca6bu;
  hash ^= hash >> 13;
  return hash;
}

}  // namespace host
