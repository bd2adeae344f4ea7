#include <idn2.h>

#include <memory>

#include "net/url_idna.hpp"

namespace net {
namespace {

struct Idn2Free {
  void operator()(uint8_t* text) const { idn2_free(text); }
};

}  // namespace

std::optional<std::string> idna_to_ascii(const std::string& domain) {
  uint8_t* output = nullptr;
  const int status = idn2_lookup_u8(reinterpret_cast<const uint8_t*>(domain.c_str()), &output,
                                    IDN2_NONTRANSITIONAL | IDN2_NFC_INPUT);
  std::unique_ptr<uint8_t, Idn2Free> owned(output);
  if (status != IDN2_OK || output == nullptr) return std::nullopt;
  return std::string(reinterpret_cast<const char*>(output));
}

}  // namespace net
