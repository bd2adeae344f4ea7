#pragma once
// An exclusive lock between processes, held on a file of its own.
#include <chrono>
#include <expected>
#include <filesystem>
#include <string>
#include <utility>

#include "os/handle.hpp"

namespace os {

// Held until destroyed. The system drops it too when the process ends in any way, so a crashed
// holder never leaves it taken.
class FileLock {
 public:
  // Closing the open file drops the lock.
  explicit FileLock(Handle file) : file_(std::move(file)) {}

 private:
  Handle file_;
};

// Opens the file, creating it when missing (a link at the path is not followed), and waits until
// this process holds its lock, for at most `patience`: a holder that keeps it longer is an error,
// since a process that hangs while holding it must not hang every later one. The file stays on
// disk afterwards.
std::expected<FileLock, std::string> lock_file(const std::filesystem::path& path,
                                               std::chrono::milliseconds patience);

}  // namespace os
