#pragma once
// An exclusive lock between processes, held on a file of its own.
#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>

namespace os {

// Held until destroyed. The system drops it too when the process ends in any way, so a crashed
// holder never leaves it taken.
class FileLock {
 public:
  explicit FileLock(std::intptr_t handle) : handle_(handle) {}
  FileLock(FileLock&& other) noexcept;
  FileLock& operator=(FileLock&&) = delete;
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;
  ~FileLock();

 private:
  std::intptr_t handle_ = -1;  // the open file: a descriptor, or a HANDLE on Windows
};

// Opens the file, creating it when missing (a link at the path is not followed), and waits until
// this process holds its lock. The file stays on disk afterwards.
std::expected<FileLock, std::string> lock_file(const std::filesystem::path& path);

}  // namespace os
