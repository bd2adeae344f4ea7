#pragma once
// Path texts split into names, and names compared as this platform's file system compares them:
// "/" and "\" both separate (Windows reads either; the Linux build keeps Windows' paths working),
// and letter case is ignored on Windows only.
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace os {

constexpr bool is_path_separator(char c) { return c == '/' || c == '\\'; }

// A letter and ":" at the start: a drive, whatever follows.
constexpr bool starts_with_drive(std::string_view text) {
  return text.size() >= 2 && text[1] == ':' &&
         ((text[0] >= 'a' && text[0] <= 'z') || (text[0] >= 'A' && text[0] <= 'Z'));
}

// U+0000 to U+001F or U+007F: no file name holds one, and a NUL would cut the path short.
constexpr bool is_control_character(char c) {
  return static_cast<unsigned char>(c) < 0x20 || c == 0x7F;
}

constexpr bool has_control_character(std::string_view text) {
  for (const char c : text) {
    if (is_control_character(c)) return true;
  }
  return false;
}

// The names between separators, in order; empty ones (repeated or outer separators) dropped.
std::vector<std::string_view> path_names(std::string_view text);
// The same into NAMES, emptied first: a loop over many paths keeps one vector.
void path_names(std::string_view text, std::vector<std::string_view>& names);

// The name as this platform compares it: two names reach the same entry of a folder exactly when
// their keys are equal (Windows: the system's upper case; POSIX: the name itself).
std::string path_name_key(std::string_view name);

bool same_path_name(std::string_view a, std::string_view b);

// The path as comparable pieces: the drive (its letter's case never counts), "/" when a
// separator leads or else "", then each name's path_name_key. Either separator splits, and empty
// and "." names are skipped, so repeated and trailing separators do not count.
std::vector<std::string> path_key(const std::filesystem::path& path);

// Paths compared piece by piece as path_key gives them; nothing is resolved.
bool same_path(const std::filesystem::path& a, const std::filesystem::path& b);

// The name a file or folder of this name is made under: Windows drops trailing dots and blanks,
// so "x." and "x " make "x".
std::string_view stored_file_name(std::string_view name);

// Nothing when this platform can make a file or folder of that name (one name, without
// separators or control characters, not "." or ".."); otherwise why not, in words that follow
// the name, such as "is a device name on Windows".
std::expected<void, std::string> check_file_name(std::string_view name);

// The longest path, in the platform's own text units, that the uninstall's folder removal still
// reaches: Windows' rd stops at MAX_PATH (260 with its terminating NUL) and leaves longer paths
// behind. None on POSIX.
std::optional<std::size_t> removal_path_limit();

// True when outer is inner itself or a folder on the way to it, compared as same_path does.
bool path_leads_to(const std::filesystem::path& outer, const std::filesystem::path& inner);

}  // namespace os
