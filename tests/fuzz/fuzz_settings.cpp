// links: nolt_shell nolt_os
// Any settings file bytes: read as one document or refused, written back in a form that reads
// back to the same document; lock file contents and white-space trimming never crash.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "main/instance_lock.hpp"
#include "main/settings.hpp"
#include "main/text.hpp"
#include "os/utf8_text.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  if (const auto document = shell::parse_config_text(bytes)) {
    const std::string text = shell::format_config(*document);
    if (text.empty() || text.back() == '\n') std::abort();
    const auto again = shell::parse_config_text(text);
    if (!again || *again != *document) std::abort();
  }
  const std::string_view trimmed = shell::trim_unicode_whitespace(bytes);
  if (trimmed.size() > bytes.size()) std::abort();
  if (os::is_valid_utf8(bytes) && !os::is_valid_utf8(trimmed)) std::abort();
  (void)shell::parse_lock_pid(bytes);
  return 0;
}
