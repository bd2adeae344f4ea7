#pragma once
// UTF-8 inside the program, UTF-16 at every Windows call.
#include <filesystem>
#include <string>
#include <string_view>

namespace os {

// Invalid UTF-8 becomes U+FFFD.
std::wstring to_utf16(std::string_view utf8);
// Unpaired surrogates become U+FFFD.
std::string to_utf8(std::wstring_view utf16);

}  // namespace os
