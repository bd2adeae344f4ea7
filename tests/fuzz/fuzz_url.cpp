// links: nolt_net
// Parsing never crashes, and a serialised URL parses back to itself, alone and as a base.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "net/url.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const auto base = net::parse_url("https://example.com/a/b?q#f");
  if (!base) std::abort();
  for (const net::Url* against : {static_cast<const net::Url*>(nullptr), &*base}) {
    const auto parsed = net::parse_url(input, against);
    if (!parsed) continue;
    const std::string text = net::serialize(*parsed);
    const auto again = net::parse_url(text);
    if (!again || net::serialize(*again) != text) std::abort();
    // A URL with a hierarchical path is always a usable base.
    if (!again->has_opaque_path && !net::parse_url("../x?y", &*again)) std::abort();
  }
  return 0;
}
