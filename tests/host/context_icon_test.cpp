/*
 * Tests for the icon file and its decoding. The ICO directory of the program's icon is read by
 * hand, and load_default_window_icon is compared with an ImageMagick reference. decode_icon is
 * given small one-image bitmap icons, built here, to check how alpha is taken from the mask and
 * which errors it reports. Requested sizes that are not in the file must still come out at the
 * requested size. read16 and read32 read the little-endian fields that ICO and bitmap headers use.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "context_test_support.hpp"
#include "host/window_icon.hpp"

namespace {

using context_test::command_output;
using context_test::read_bytes;

const std::filesystem::path ICON_FILE = std::filesystem::path(NOLT_SOURCE_DIR) / "icons/icon.ico";

std::uint32_t read16(const std::vector<unsigned char>& b, std::size_t at) {
  return b[at] | (b[at + 1] << 8);
}
std::uint32_t read32(const std::vector<unsigned char>& b, std::size_t at) {
  return read16(b, at) | (read16(b, at + 2) << 16);
}

TEST(IconFile, HoldsSevenPngImagesFrom16To256) {
  auto ico = read_bytes(ICON_FILE);
  // The file must hold at least the 6-byte header and seven 16-byte directory entries.
  ASSERT_GE(ico.size(), 6u + 7 * 16);
  EXPECT_EQ(read16(ico, 0), 0u);
  EXPECT_EQ(read16(ico, 2), 1u);
  // The header fields are: reserved 0, type 1 for an icon, and an image count of 7.
  ASSERT_EQ(read16(ico, 4), 7u);
  const unsigned sizes[] = {16, 24, 32, 48, 64, 128, 256};
  for (int i = 0; i < 7; ++i) {
    std::size_t at = 6 + 16 * static_cast<std::size_t>(i);
    // A width byte of 0 stands for 256 in an ICO directory entry.
    EXPECT_EQ(ico[at] == 0 ? 256u : ico[at], sizes[i]);
    EXPECT_EQ(read16(ico, at + 6), 32u);  // bits per pixel
    // Each entry ends with the image's byte length and its offset from the start of the file.
    std::uint32_t length = read32(ico, at + 8), offset = read32(ico, at + 12);
    ASSERT_LE(offset + length, ico.size());
    // Bytes 1 to 3 of a PNG signature spell "PNG".
    EXPECT_EQ(std::string(ico.begin() + offset + 1, ico.begin() + offset + 4), "PNG");
    // The PNG header's own width and height.
    EXPECT_EQ(ico[offset + 18] * 256u + ico[offset + 19], sizes[i]);
    // Width and height are four-byte big-endian fields; only their lower two bytes are read, which
    // is enough for sizes up to 256.
    EXPECT_EQ(ico[offset + 22] * 256u + ico[offset + 23], sizes[i]);
  }
}

TEST(IconDecoding, TheDefaultIconIsThe32PixelImageAsRgba) {
  auto icon = host::load_default_window_icon();
  ASSERT_TRUE(icon);
  EXPECT_EQ(icon->width, 32u);
  EXPECT_EQ(icon->height, 32u);
  // ImageMagick's reading of the same image (the third in the file) is the reference.
  std::string reference =
      command_output("convert '" + ICON_FILE.string() + "[2]' -depth 8 rgba:- 2>/dev/null");
  // 32 × 32 pixels × 4 bytes each makes 4096 bytes.
  ASSERT_EQ(reference.size(), 32u * 32 * 4);
  EXPECT_EQ(std::string(icon->rgba.begin(), icon->rgba.end()), reference);
}

// A one-image icon file around a bitmap entry: header, bottom-up BGRA rows, 1-bit mask rows.
std::vector<unsigned char> bitmap_icon(std::uint16_t bits, const std::vector<unsigned char>& bgra,
                                       const std::vector<unsigned char>& mask_rows) {
  // A 40-byte bitmap info header for a 2-pixel-wide image, with every field that is not set below
  // left at zero; put writes little-endian values.
  std::vector<unsigned char> image(40, 0);
  auto put = [&](std::size_t at, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) image[at + i] = static_cast<unsigned char>(value >> (8 * i));
  };
  put(0, 40, 4);
  put(4, 2, 4);
  put(8, 4, 4);  // twice the height: colour and mask
  put(12, 1, 2);
  put(14, bits, 2);
  image.insert(image.end(), bgra.begin(), bgra.end());
  image.insert(image.end(), mask_rows.begin(), mask_rows.end());
  // The 6-byte header (reserved, type 1, one image) is followed by the start of the directory
  // entry: width 2, height 2, no palette, 1 plane, 32 bits.
  std::vector<unsigned char> ico = {0, 0, 1, 0, 1, 0, 2, 2, 0, 0, 1, 0, 32, 0};
  auto append32 = [&](std::uint32_t value) {
    for (int i = 0; i < 4; ++i) ico.push_back(static_cast<unsigned char>(value >> (8 * i)));
  };
  append32(static_cast<std::uint32_t>(image.size()));
  // The image starts at offset 22, that is, the 6-byte header plus the one 16-byte directory
  // entry.
  append32(22);
  ico.insert(ico.end(), image.begin(), image.end());
  return ico;
}

// A trace of the expected result. Rows are stored bottom-up, so the top row (7,8,9),(10,11,12)
// comes out first. Each pixel's BGR becomes RGB. A set mask bit means transparent: 0x80 marks the
// bottom-left pixel and 0x40 the top-right one, so those get alpha 0 and the others get 255.
TEST(IconDecoding, BitmapEntriesTakeAlphaFromTheMaskWhenTheyHaveNone) {
  // Bottom row first: (1,2,3) (4,5,6), then the top row (7,8,9) (10,11,12); every alpha 0.
  std::vector<unsigned char> bgra = {3, 2, 1, 0, 6, 5, 4, 0, 9, 8, 7, 0, 12, 11, 10, 0};
  // Mask rows, bottom first, 4 bytes each: bottom-left transparent, top-right transparent.
  std::vector<unsigned char> mask = {0x80, 0, 0, 0, 0x40, 0, 0, 0};
  // The second argument, 2, asks for the entry's own size, so no scaling is applied.
  auto icon = host::decode_icon(bitmap_icon(32, bgra, mask), 2);
  ASSERT_TRUE(icon) << icon.error();
  std::vector<unsigned char> expected = {7, 8, 9, 255, 10, 11, 12, 0, 1, 2, 3, 0, 4, 5, 6, 255};
  EXPECT_EQ(icon->rgba, expected);

  bgra[3] = 200;  // one pixel with alpha: the mask is not read
  icon = host::decode_icon(bitmap_icon(32, bgra, mask), 2);
  ASSERT_TRUE(icon);
  // Once any pixel has nonzero alpha, the alpha bytes are used as stored, so only the bottom-left
  // pixel keeps 200.
  expected = {7, 8, 9, 0, 10, 11, 12, 0, 1, 2, 3, 200, 4, 5, 6, 0};
  EXPECT_EQ(icon->rgba, expected);
}

TEST(IconDecoding, BrokenOrMissingIconsAreErrors) {
  auto monochrome = host::decode_icon(
      bitmap_icon(1, std::vector<unsigned char>(16), std::vector<unsigned char>(8)), 2);
  ASSERT_FALSE(monochrome);
  EXPECT_EQ(monochrome.error(), "monochrome icons are not supported");

  auto good = read_bytes(ICON_FILE);
  // The first 200 bytes hold the whole 118-byte directory, but the images it points to lie beyond
  // the cut.
  std::vector<unsigned char> truncated(good.begin(), good.begin() + 200);
  std::vector<unsigned char> damaged = good;
  std::size_t image_32 = read32(good, 6 + 2 * 16 + 12);  // the image chosen for 32 px
  // Bytes 16 to 55 of the PNG are XORed, which garbles its header chunk, so the PNG decoder
  // refuses the image.
  for (std::size_t i = 16; i < 56; ++i) damaged[image_32 + i] ^= 0x5a;
  // A bitmap header that claims more bytes than the entry holds.
  auto oversized_header =
      bitmap_icon(32, std::vector<unsigned char>(16), std::vector<unsigned char>(8));
  // This raises the header's size field from 40 to 40 + 0x40 × 256 = 16424 bytes, far more than
  // the entry holds.
  oversized_header[22 + 1] = 0x40;
  const std::pair<std::vector<unsigned char>, std::string> cases[] = {
      {{}, "not an icon file"},
      {{0, 0, 1, 0, 0, 0}, "icon directory is truncated"},
      {truncated, "icon image lies outside the file"},
      {damaged, "icon PNG"},
      {bitmap_icon(32, std::vector<unsigned char>(15), {}), "icon bitmap is truncated"},
      {oversized_header, "icon bitmap is truncated"},
  };
  for (const auto& [bytes, message] : cases) {
    auto icon = host::decode_icon(bytes, 32);
    ASSERT_FALSE(icon) << message;
    EXPECT_NE(icon.error().find(message), std::string::npos) << icon.error();
  }
}

TEST(IconDecoding, OtherSizesScaleFromTheNearestLargerImage) {
  auto ico = read_bytes(ICON_FILE);
  // 20 is not in the file, 32 is, 300 is larger than every image, and 0 must fall back to 32. Each
  // result must have exactly the requested width and a buffer of width × width × 4 bytes.
  for (int size : {20, 32, 300, 0}) {
    auto icon = host::decode_icon(ico, size);
    ASSERT_TRUE(icon) << size;
    std::uint32_t expected = size < 1 ? 32u : static_cast<std::uint32_t>(size);
    EXPECT_EQ(icon->width, expected);
    EXPECT_EQ(icon->rgba.size(), expected * expected * 4);
  }
}

}  // namespace
