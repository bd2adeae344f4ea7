// Fetches "version.json" from the built-in endpoint, bounded in size, as text.
#include <algorithm>
#include <span>

#include "engine/manifest.hpp"
#include "engine/run.hpp"
#include "os/utf8_text.hpp"

namespace engine {

// Avoids every word the page sorts errors by, so it falls to the general message.
extern const std::string_view MANIFEST_TOO_LARGE;
constexpr std::string_view MANIFEST_TOO_LARGE =
    "The version file is larger than the 10485760-byte limit.";

std::expected<std::string, RunError> fetch_manifest(std::string_view base_url,
                                                    const net::TrustRoots& roots) {
  const std::string url = std::string(base_url) + "/version.json";
  auto response = net::get(url, roots, net::Cancel{&CANCEL_REQUESTED});
  if (!response) {
    if (CANCEL_REQUESTED.load()) return run_cancelled();
    return run_failure("version.json: " + response.error());
  }

  // One byte past the limit is enough to know the body is too large.
  constexpr std::size_t READ_LIMIT = MAX_MANIFEST_BYTES + 1;
  constexpr std::size_t CHUNK = 64 * 1024;
  std::string body;
  while (body.size() < READ_LIMIT) {
    const std::size_t filled = body.size();
    const std::size_t room = std::min(CHUNK, READ_LIMIT - filled);
    body.resize(filled + room);
    const auto count = response->read(std::span<char>(body.data() + filled, room));
    if (!count) {
      if (CANCEL_REQUESTED.load()) return run_cancelled();
      return run_failure(count.error());
    }
    body.resize(filled + *count);
    if (*count == 0) break;
  }
  if (body.size() > MAX_MANIFEST_BYTES) return run_failure(std::string(MANIFEST_TOO_LARGE));
  return os::decode_utf8_lossy(std::move(body));
}

}  // namespace engine
