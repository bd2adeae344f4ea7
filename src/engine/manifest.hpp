#pragma once
// The version file: fetching it, reading it into a Manifest, and the base URL of its files.
#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/run_error.hpp"
#include "net/http_client.hpp"

namespace engine {

// The built-in content-delivery endpoint: "https", a host, no path, no trailing "/".
extern const std::string_view DEFAULT_BASE_URL;

// The largest accepted body of "version.json", counted after gzip decoding.
inline constexpr std::size_t MAX_MANIFEST_BYTES = 10'485'760;

// The error text for a body longer than MAX_MANIFEST_BYTES.
extern const std::string_view MANIFEST_TOO_LARGE;

struct ManifestFile {
  std::string path;
  std::uint64_t size = 0;
};

struct Manifest {
  std::string version;
  std::optional<std::string> baseUrl;
  std::vector<ManifestFile> files;
};

// GETs BASE_URL + "/version.json" with the given roots and gives its body as text (invalid UTF-8
// replaced); a cancel when CANCEL_REQUESTED cut the request short. The program asks
// DEFAULT_BASE_URL with the built-in roots.
std::expected<std::string, RunError> fetch_manifest(std::string_view base_url,
                                                    const net::TrustRoots& roots);

// Reads the whole text; errors are "version.json parse: " and the reader's text with position.
std::expected<Manifest, std::string> parse_manifest(std::string_view text);

class JsonReader;
struct JsonError;
// Reads the "files" array at the reader's position.
std::expected<std::vector<ManifestFile>, JsonError> read_manifest_files(JsonReader& reader);

// The manifest's "baseUrl" exactly as written, else DEFAULT_BASE_URL. Cannot fail.
std::string choose_base_url(const Manifest& manifest);

}  // namespace engine
