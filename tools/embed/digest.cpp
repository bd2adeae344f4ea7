#include "digest.hpp"

#include <openssl/evp.h>

#include <vector>

namespace embed {

std::expected<std::string, std::string> script_hash_source(std::span<const unsigned char> text) {
  std::vector<unsigned char> normalised;
  normalised.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    normalised.push_back(text[i]);
  }
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int digest_length = 0;
  if (EVP_Digest(normalised.data(), normalised.size(), digest, &digest_length, EVP_sha256(),
                 nullptr) != 1) {
    return std::unexpected("SHA-256 failed");
  }
  unsigned char encoded[4 * ((EVP_MAX_MD_SIZE + 2) / 3) + 1];
  int encoded_length = EVP_EncodeBlock(encoded, digest, static_cast<int>(digest_length));
  return "'sha256-" + std::string(reinterpret_cast<char*>(encoded), encoded_length) + "'";
}

}  // namespace embed
