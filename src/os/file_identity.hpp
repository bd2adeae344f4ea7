#pragma once
// Which file or folder a path reaches, whatever name it takes to get there: letter case, short
// 8.3 names, links and junctions all lead to the same identity.
#include <compare>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>

namespace os {

// Windows: volume serial number and file index; POSIX: device and inode.
struct FileIdentity {
  std::uint64_t volume = 0;
  std::uint64_t index = 0;
  friend auto operator<=>(const FileIdentity&, const FileIdentity&) = default;
};

// The identity of the existing file or folder at path, links followed.
std::expected<FileIdentity, std::string> file_identity(const std::filesystem::path& path);

// The path of the existing file or folder as the system itself names it, every link and junction
// on the way resolved.
std::expected<std::filesystem::path, std::string> final_path(const std::filesystem::path& path);

}  // namespace os
