#pragma once
// Writing generated C++ sources.
#include <expected>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace embed {

std::expected<std::vector<unsigned char>, std::string> read_file(const std::filesystem::path& path);

// Writes beside the target and renames, so a failed run never leaves a half-written source.
std::expected<void, std::string> write_file_atomically(const std::filesystem::path& path,
                                                       std::string_view text);

// "const unsigned char NAME[] = {...};" (an empty array gets one unused byte).
void append_byte_array(std::string& out, std::string_view name,
                       std::span<const unsigned char> bytes);

// A C++ string literal with every byte that is not plain printable ASCII escaped.
std::string string_literal(std::string_view text);

// Splits "a::b::name" into the namespace "a::b" and the function name.
struct QualifiedName {
  std::string space;
  std::string name;
};
QualifiedName split_qualified(std::string_view qualified);

}  // namespace embed
