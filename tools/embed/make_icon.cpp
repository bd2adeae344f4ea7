// Makes the program's icon file: seven PNG images of 16 to 256 pixels square, scaled down from
// one square source picture.
//   nolt-make-icon SOURCE.png OUT.ico
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "codegen.hpp"
#include "png_io.hpp"

namespace {

constexpr int ICON_SIZES[] = {16, 24, 32, 48, 64, 128, 256};

// Box filter over premultiplied colour, one axis at a time, so edges of transparent areas keep
// their colour instead of darkening.
std::vector<double> shrink_axis(const std::vector<double>& in, std::uint32_t in_length,
                                std::uint32_t other, std::uint32_t out_length, bool along_x) {
  std::vector<double> out(static_cast<std::size_t>(out_length) * other * 4, 0.0);
  double scale = static_cast<double>(in_length) / out_length;
  for (std::uint32_t o = 0; o < out_length; ++o) {
    double begin = o * scale;
    double end = begin + scale;
    for (auto i = static_cast<std::uint32_t>(begin); i < in_length && i < end; ++i) {
      double weight = (std::min<double>(end, i + 1) - std::max<double>(begin, i)) / scale;
      for (std::uint32_t k = 0; k < other; ++k) {
        std::size_t from = along_x ? (static_cast<std::size_t>(k) * in_length + i) * 4
                                   : (static_cast<std::size_t>(i) * other + k) * 4;
        std::size_t to = along_x ? (static_cast<std::size_t>(k) * out_length + o) * 4
                                 : (static_cast<std::size_t>(o) * other + k) * 4;
        for (int c = 0; c < 4; ++c) out[to + c] += in[from + c] * weight;
      }
    }
  }
  return out;
}

embed::Image shrink(const embed::Image& source, std::uint32_t size) {
  std::vector<double> pixels(source.rgba.size());
  for (std::size_t p = 0; p < source.rgba.size(); p += 4) {
    double alpha = source.rgba[p + 3] / 255.0;
    for (int c = 0; c < 3; ++c) pixels[p + c] = source.rgba[p + c] * alpha;
    pixels[p + 3] = alpha;
  }
  auto wide = shrink_axis(pixels, source.width, source.height, size, true);
  auto done = shrink_axis(wide, source.height, size, size, false);
  embed::Image out{size, size,
                   std::vector<unsigned char>(static_cast<std::size_t>(size) * size * 4)};
  for (std::size_t p = 0; p < out.rgba.size(); p += 4) {
    double alpha = done[p + 3];
    for (int c = 0; c < 3; ++c) {
      double value = alpha > 0 ? done[p + c] / alpha : 0.0;
      out.rgba[p + c] = static_cast<unsigned char>(std::clamp(std::lround(value), 0L, 255L));
    }
    out.rgba[p + 3] = static_cast<unsigned char>(std::clamp(std::lround(alpha * 255), 0L, 255L));
  }
  return out;
}

void put16(std::string& out, unsigned value) {
  out += static_cast<char>(value & 0xff);
  out += static_cast<char>((value >> 8) & 0xff);
}
void put32(std::string& out, std::uint32_t value) {
  put16(out, value & 0xffff);
  put16(out, value >> 16);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: nolt-make-icon SOURCE.png OUT.ico\n");
    return 2;
  }
  auto source = embed::read_png(argv[1]);
  if (!source) {
    std::fprintf(stderr, "nolt-make-icon: %s\n", source.error().c_str());
    return 1;
  }
  if (source->width != source->height || source->width < 256) {
    std::fprintf(stderr, "nolt-make-icon: the source must be square and at least 256 px\n");
    return 1;
  }
  std::vector<std::vector<unsigned char>> images;
  for (int size : ICON_SIZES) {
    auto png = embed::encode_png(shrink(*source, static_cast<std::uint32_t>(size)));
    if (!png) {
      std::fprintf(stderr, "nolt-make-icon: %s\n", png.error().c_str());
      return 1;
    }
    images.push_back(std::move(*png));
  }
  // ICONDIR, then one ICONDIRENTRY per image (a size of 256 is written as 0), then the images.
  std::string out;
  put16(out, 0);
  put16(out, 1);
  put16(out, static_cast<unsigned>(images.size()));
  std::uint32_t offset = 6 + 16 * static_cast<std::uint32_t>(images.size());
  for (std::size_t i = 0; i < images.size(); ++i) {
    out += static_cast<char>(ICON_SIZES[i] & 0xff);
    out += static_cast<char>(ICON_SIZES[i] & 0xff);
    out += '\0';  // no palette
    out += '\0';
    put16(out, 1);   // planes
    put16(out, 32);  // bits per pixel
    put32(out, static_cast<std::uint32_t>(images[i].size()));
    put32(out, offset);
    offset += static_cast<std::uint32_t>(images[i].size());
  }
  for (const auto& image : images) out.append(image.begin(), image.end());
  if (auto written = embed::write_file_atomically(argv[2], out); !written) {
    std::fprintf(stderr, "nolt-make-icon: %s\n", written.error().c_str());
    return 1;
  }
  return 0;
}
