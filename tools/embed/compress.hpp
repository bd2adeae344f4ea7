#pragma once
// One complete Brotli stream per stored file.
#include <expected>
#include <span>
#include <string>
#include <vector>

namespace embed {

// Quality 11, window size 22; checked by decoding it again.
std::expected<std::vector<unsigned char>, std::string> brotli_compress(
    std::span<const unsigned char> input);

}  // namespace embed
