// links: nolt_host
// Any request path gets an answer from the stored page files, and it is one of them; any icon
// bytes give an icon of the asked size or an error text. Never a crash.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string_view>

#include "host/app_context.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view path(reinterpret_cast<const char*>(data), size);
  const auto response = host::serve_asset(host::embedded_assets(), path);
  if (!response || !host::find_asset(host::embedded_assets(), response->path)) std::abort();

  const auto icon = host::decode_icon(std::span(data, size), 16);
  if (icon && (icon->width != 16 || icon->height != 16 || icon->rgba.size() != 16 * 16 * 4)) {
    std::abort();
  }
  if (!icon && icon.error().empty()) std::abort();
  return 0;
}
