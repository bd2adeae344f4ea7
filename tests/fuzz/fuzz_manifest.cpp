// links: nolt_engine
// Any bytes, as fetch_manifest would hand them over, must give a Manifest or an error text that
// carries the parse prefix and a position; never a crash.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "engine/manifest.hpp"
#include "os/utf8_text.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  const std::string text = os::decode_utf8_lossy(bytes);
  // The decoder's two faces agree: its output is valid, and valid input comes back unchanged.
  if (!os::is_valid_utf8(text) || os::is_valid_utf8(bytes) != (text == bytes)) std::abort();
  const auto manifest = engine::parse_manifest(text);
  if (manifest) {
    (void)engine::choose_base_url(*manifest);
  } else {
    const std::string& error = manifest.error();
    if (!error.starts_with("version.json parse: ") ||
        error.find(" at line ") == std::string::npos) {
      std::abort();
    }
  }
  // Raw bytes reach the reader too when a caller skips the decoding.
  (void)engine::parse_manifest(bytes);
  return 0;
}
