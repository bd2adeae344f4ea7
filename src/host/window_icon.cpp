#include "host/window_icon.hpp"

#include <png.h>

#include <algorithm>

#include "host/compiled_data.hpp"

namespace host {
namespace {

std::uint32_t read16(std::span<const unsigned char> bytes, std::size_t at) {
  return bytes[at] | (bytes[at + 1] << 8);
}
std::uint32_t read32(std::span<const unsigned char> bytes, std::size_t at) {
  return read16(bytes, at) | (read16(bytes, at + 2) << 16);
}

struct IconEntry {
  std::uint32_t size;  // the directory's width; 0 there means 256
  std::span<const unsigned char> image;
};

std::expected<std::vector<IconEntry>, std::string> read_directory(
    std::span<const unsigned char> ico) {
  if (ico.size() < 6 || read16(ico, 0) != 0 || read16(ico, 2) != 1) {
    return std::unexpected("not an icon file");
  }
  std::uint32_t count = read16(ico, 4);
  if (count == 0 || ico.size() < 6 + 16 * static_cast<std::size_t>(count)) {
    return std::unexpected("icon directory is truncated");
  }
  std::vector<IconEntry> entries;
  for (std::uint32_t i = 0; i < count; ++i) {
    std::size_t at = 6 + 16 * static_cast<std::size_t>(i);
    std::uint32_t length = read32(ico, at + 8);
    std::uint32_t offset = read32(ico, at + 12);
    if (offset > ico.size() || length > ico.size() - offset) {
      return std::unexpected("icon image lies outside the file");
    }
    entries.push_back({ico[at] == 0 ? 256u : ico[at], ico.subspan(offset, length)});
  }
  return entries;
}

// The image that scales best to `size`: the same size, else the smallest larger, else the
// largest.
const IconEntry& best_entry(const std::vector<IconEntry>& entries, std::uint32_t size) {
  const IconEntry* best = &entries.front();
  auto rank = [&](const IconEntry& entry) {
    return entry.size >= size ? entry.size - size : 1'000'000u - entry.size;
  };
  for (const auto& entry : entries) {
    if (rank(entry) < rank(*best)) best = &entry;
  }
  return *best;
}

std::expected<WindowIcon, std::string> decode_png(std::span<const unsigned char> bytes) {
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&png, bytes.data(), bytes.size())) {
    return std::unexpected(std::string("icon PNG: ") + png.message);
  }
  // Icon images are at most 256 px; a larger claim is a broken file, not a reason to allocate.
  if (png.width > 1024 || png.height > 1024) {
    png_image_free(&png);
    return std::unexpected("icon PNG: image too large");
  }
  png.format = PNG_FORMAT_RGBA;
  WindowIcon icon{png.width, png.height, std::vector<unsigned char>(PNG_IMAGE_SIZE(png))};
  if (!png_image_finish_read(&png, nullptr, icon.rgba.data(), 0, nullptr)) {
    std::string message = png.message;
    png_image_free(&png);
    return std::unexpected("icon PNG: " + message);
  }
  return icon;
}

// A bitmap entry: a header, bottom-up blue-green-red-alpha rows, then the 1-bit mask.
std::expected<WindowIcon, std::string> decode_bitmap(std::span<const unsigned char> bytes) {
  if (bytes.size() < 40 || read32(bytes, 0) < 40) return std::unexpected("icon bitmap: no header");
  std::uint32_t header = read32(bytes, 0);
  std::uint32_t width = read32(bytes, 4);
  std::uint32_t height = read32(bytes, 8) / 2;  // colour and mask stacked
  std::uint32_t bits = read16(bytes, 14);
  if (bits == 1) return std::unexpected("monochrome icons are not supported");
  if (bits != 32) return std::unexpected("icon bitmap: only 32-bit colour is supported");
  if (width == 0 || height == 0 || width > 1024 || height > 1024) {
    return std::unexpected("icon bitmap: bad size");
  }
  std::size_t colour_size = static_cast<std::size_t>(width) * height * 4;
  std::size_t mask_stride = ((width + 31) / 32) * 4;
  if (header > bytes.size() || bytes.size() - header < colour_size + mask_stride * height) {
    return std::unexpected("icon bitmap is truncated");
  }
  auto colour = bytes.subspan(header, colour_size);
  auto mask = bytes.subspan(header + colour_size, mask_stride * height);
  WindowIcon icon{width, height, std::vector<unsigned char>(colour_size)};
  bool any_alpha = false;
  for (std::uint32_t y = 0; y < height; ++y) {
    auto source_row =
        colour.subspan(static_cast<std::size_t>(height - 1 - y) * width * 4, width * 4);
    std::copy(source_row.begin(), source_row.end(),
              icon.rgba.begin() + static_cast<std::ptrdiff_t>(y) * width * 4);
  }
  for (std::size_t p = 3; p < icon.rgba.size(); p += 4) any_alpha = any_alpha || icon.rgba[p] != 0;
  for (std::uint32_t y = 0; y < height; ++y) {
    for (std::uint32_t x = 0; x < width; ++x) {
      unsigned char* pixel = &icon.rgba[(static_cast<std::size_t>(y) * width + x) * 4];
      if (!any_alpha) {
        // Old icons carry their transparency in the mask only: a set bit is transparent.
        auto mask_row = mask.subspan((height - 1 - y) * mask_stride, mask_stride);
        bool transparent = (mask_row[x / 8] >> (7 - x % 8)) & 1;
        pixel[3] = transparent ? 0 : 255;
      }
      std::swap(pixel[0], pixel[2]);
    }
  }
  return icon;
}

WindowIcon scale_to(WindowIcon icon, std::uint32_t size) {
  if (icon.width == size && icon.height == size) return icon;
  WindowIcon out{size, size, std::vector<unsigned char>(static_cast<std::size_t>(size) * size * 4)};
  for (std::uint32_t y = 0; y < size; ++y) {
    for (std::uint32_t x = 0; x < size; ++x) {
      std::size_t from =
          (static_cast<std::size_t>(y * icon.height / size) * icon.width + x * icon.width / size) *
          4;
      std::copy_n(&icon.rgba[from], 4, &out.rgba[(static_cast<std::size_t>(y) * size + x) * 4]);
    }
  }
  return out;
}

}  // namespace

int large_icon_size() {
  // The Linux desktop offers no large-icon metric; 32 is that metric's usual value.
  return 32;
}

std::expected<WindowIcon, std::string> decode_icon(std::span<const unsigned char> ico, int size) {
  if (size < 1) size = 32;
  auto entries = read_directory(ico);
  if (!entries) return std::unexpected(entries.error());
  const IconEntry& entry = best_entry(*entries, static_cast<std::uint32_t>(size));
  static constexpr unsigned char PNG_SIGNATURE[] = {0x89, 'P', 'N', 'G'};
  bool is_png = entry.image.size() >= 4 &&
                std::equal(std::begin(PNG_SIGNATURE), std::end(PNG_SIGNATURE), entry.image.begin());
  auto icon = is_png ? decode_png(entry.image) : decode_bitmap(entry.image);
  if (!icon) return std::unexpected(icon.error());
  if (icon->width == 0 || icon->height == 0) return std::unexpected("empty icon image");
  return scale_to(std::move(*icon), static_cast<std::uint32_t>(size));
}

std::optional<WindowIcon> load_default_window_icon() {
  auto icon = decode_icon(compiled_window_icon(), large_icon_size());
  if (!icon) return std::nullopt;  // a missing or broken icon only leaves the window without one
  return std::move(*icon);
}

}  // namespace host
