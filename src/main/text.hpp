#pragma once
// The Unicode White_Space trim shared by the settings, the lock and the commands. UTF-8 checks
// and decoding are os/utf8_text.hpp.
#include <string_view>

namespace shell {

// Drops Unicode White_Space characters at both ends; bytes that are not valid UTF-8 stay.
std::string_view trim_unicode_whitespace(std::string_view text);

}  // namespace shell
