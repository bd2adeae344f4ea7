#pragma once
// UTF-8 decoding that cannot fail: each maximal subpart of an ill-formed sequence becomes one
// U+FFFD, as the Unicode Standard recommends.
#include <string>

namespace engine {

std::string decode_utf8_lossy(std::string bytes);

}  // namespace engine
