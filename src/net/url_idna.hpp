#pragma once
// The IDNA step of host parsing, through the platform's own conversion (libidn2 on Linux,
// IdnToAscii on Windows).
#include <optional>
#include <string>

namespace net {

// The ASCII form of a valid UTF-8 domain, or none when IDNA refuses it.
std::optional<std::string> idna_to_ascii(const std::string& domain);

}  // namespace net
