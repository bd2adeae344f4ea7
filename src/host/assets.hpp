#pragma once
// The page files stored in the program (Brotli streams made at build time) and the rules by which
// a page request is answered from them.
#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "host/asset_hash.hpp"
#include "os/percent_decode.hpp"

namespace host {

struct StoredAsset {
  std::string_view path;  // always begins with "/"; empty in an unused slot
  std::span<const unsigned char> brotli;
};

// Made by tools/embed: `slots` is a perfect-hash table of the exact stored paths; a path lives
// in slot asset_path_hash(path, hash_seed) % slots.size().
struct EmbeddedAssets {
  std::span<const StoredAsset> slots;
  std::uint32_t hash_seed = 0;
  // For "ui.js" and "app.js", in that order: "'sha256-<base64>'" of the CR LF -> LF text.
  std::array<std::string_view, 2> script_hashes;
};

// The stored entry for exactly this path (letter case included), or null.
const StoredAsset* find_asset(const EmbeddedAssets& assets, std::string_view path);

// Decodes one stored Brotli stream into a fresh buffer.
std::expected<std::vector<unsigned char>, std::string> decode_brotli(
    std::span<const unsigned char> stream);

// The decoded bytes stored under exactly this path; nothing when not stored; an error only when
// the stored stream is broken.
std::expected<std::optional<std::vector<unsigned char>>, std::string> get_asset(
    const EmbeddedAssets& assets, std::string_view path);

// The two script hashes; no page has hashes of its own, so the page path does not matter.
std::array<std::string_view, 2> script_hashes(const EmbeddedAssets& assets,
                                              std::string_view page_path);

struct AssetResponse {
  std::vector<unsigned char> bytes;
  std::string media_type;
  std::string path;  // the stored path that answered
};

// Answers a page request: `request_path` is the URI's path (no query, no fragment), still
// percent-encoded. Paths that are not stored are answered with the page document.
std::expected<AssetResponse, std::string> serve_asset(const EmbeddedAssets& assets,
                                                      std::string_view request_path);

// The request rules' parts, exposed for the host and for tests.
using os::percent_decode;
std::string media_type_for(std::string_view path, std::span<const unsigned char> content);

}  // namespace host
