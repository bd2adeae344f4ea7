#pragma once
// UTF-8 checks and the Unicode White_Space trim shared by the settings, the lock and the commands.
// Decoding with replacement is engine::decode_utf8_lossy.
#include <string>
#include <string_view>

namespace shell {

// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool is_valid_utf8(std::string_view text);

// Drops Unicode White_Space characters at both ends; bytes that are not valid UTF-8 stay.
std::string_view trim_unicode_whitespace(std::string_view text);

}  // namespace shell
