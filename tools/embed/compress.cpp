#include "compress.hpp"

#include <brotli/decode.h>
#include <brotli/encode.h>

#include <algorithm>

namespace embed {

std::expected<std::vector<unsigned char>, std::string> brotli_compress(
    std::span<const unsigned char> input) {
  // The bound is 0 for inputs too large to bound, and tiny for empty ones.
  std::vector<unsigned char> out(
      std::max<std::size_t>(BrotliEncoderMaxCompressedSize(input.size()), 16));
  std::size_t out_size = out.size();
  if (BrotliEncoderCompress(11, 22, BROTLI_MODE_GENERIC, input.size(), input.data(), &out_size,
                            out.data()) != BROTLI_TRUE) {
    return std::unexpected("Brotli compression failed");
  }
  out.resize(out_size);

  std::vector<unsigned char> check(input.size() + 1);
  std::size_t check_size = check.size();
  if (BrotliDecoderDecompress(out.size(), out.data(), &check_size, check.data()) !=
          BROTLI_DECODER_RESULT_SUCCESS ||
      check_size != input.size() || !std::equal(input.begin(), input.end(), check.begin())) {
    return std::unexpected("Brotli stream does not decode to its input");
  }
  return out;
}

}  // namespace embed
