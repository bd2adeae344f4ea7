#include "png_io.hpp"

#include <png.h>

namespace embed {

std::expected<Image, std::string> read_png(const std::filesystem::path& path) {
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&png, path.c_str())) {
    return std::unexpected(path.string() + ": " + png.message);
  }
  png.format = PNG_FORMAT_RGBA;
  Image image{png.width, png.height, std::vector<unsigned char>(PNG_IMAGE_SIZE(png))};
  if (!png_image_finish_read(&png, nullptr, image.rgba.data(), 0, nullptr)) {
    std::string message = png.message;
    png_image_free(&png);
    return std::unexpected(path.string() + ": " + message);
  }
  return image;
}

std::expected<std::vector<unsigned char>, std::string> encode_png(const Image& image) {
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  png.width = image.width;
  png.height = image.height;
  png.format = PNG_FORMAT_RGBA;
  png_alloc_size_t size = 0;
  if (!png_image_write_to_memory(&png, nullptr, &size, 0, image.rgba.data(), 0, nullptr)) {
    return std::unexpected(std::string("PNG size: ") + png.message);
  }
  std::vector<unsigned char> bytes(size);
  if (!png_image_write_to_memory(&png, bytes.data(), &size, 0, image.rgba.data(), 0, nullptr)) {
    return std::unexpected(std::string("PNG encoding: ") + png.message);
  }
  bytes.resize(size);
  return bytes;
}

}  // namespace embed
