#pragma once
// The content-security-policy hash source of a script.
#include <expected>
#include <span>
#include <string>

namespace embed {

// "'sha256-<base64>'" of the text after every CR LF has become LF.
std::expected<std::string, std::string> script_hash_source(std::span<const unsigned char> text);

}  // namespace embed
