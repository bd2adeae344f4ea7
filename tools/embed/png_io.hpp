#pragma once
// PNG files to and from 8-bit RGBA pixels.
#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>
#include <vector>

namespace embed {

struct Image {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<unsigned char> rgba;
};

std::expected<Image, std::string> read_png(const std::filesystem::path& path);
std::expected<std::vector<unsigned char>, std::string> encode_png(const Image& image);

}  // namespace embed
