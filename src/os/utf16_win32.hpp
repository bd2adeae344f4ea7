#pragma once
// UTF-8 inside the program, UTF-16 at every Windows call.
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

namespace os {

// Invalid UTF-8 becomes U+FFFD.
std::wstring to_utf16(std::string_view utf8);
// Exactly this text in UTF-16; text that is not UTF-8 fails with the system error text.
std::expected<std::wstring, std::string> to_utf16_exact(std::string_view utf8);
// Unpaired surrogates become U+FFFD.
std::string to_utf8(std::wstring_view utf16);

}  // namespace os
