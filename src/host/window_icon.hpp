#pragma once
// The default window icon: one image of the program's icon file, decoded to RGBA.
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace host {

struct WindowIcon {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<unsigned char> rgba;  // width * height * 4 bytes: red, green, blue, alpha
};

// The large-icon size of the desktop.
int large_icon_size();

// The image of `size` pixels square (a size below 1 is taken as 32) made from an .ico file with
// PNG or 32-bit bitmap entries.
std::expected<WindowIcon, std::string> decode_icon(std::span<const unsigned char> ico, int size);

// The program's own icon at the large-icon size, or none when it is missing or broken.
std::optional<WindowIcon> load_default_window_icon();

}  // namespace host
