#pragma once
// Paths and the program's UTF-8 text. A path made from a std::string, and a path's .string(), go
// through the C runtime's narrow code page on Windows, which is not UTF-8 and throws on what it
// cannot map; these never do either.
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

namespace os {

// Windows: invalid UTF-8 becomes U+FFFD. POSIX: the bytes as they are.
std::filesystem::path utf8_path(std::string_view text);
// Windows: unpaired surrogates become U+FFFD. POSIX: the bytes as they are.
std::string path_utf8(const std::filesystem::path& path);

// The path that names exactly this text. Windows names are UTF-16, so there text that is not
// UTF-8 fails with the system error text; on POSIX every text names a path.
std::expected<std::filesystem::path, std::string> exact_utf8_path(std::string_view text);

// Joins a folder and a name the way this platform joins paths: its own separator between them
// unless the folder is empty or already ends with "/" or that separator; an empty folder gives
// the bare name.
std::string join_path(std::string_view folder, std::string_view name);
std::filesystem::path join_name(const std::filesystem::path& folder, std::string_view name);

}  // namespace os
