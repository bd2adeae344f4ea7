#include <windows.h>

#include <utility>

#include "os/error.hpp"
#include "os/file_lock.hpp"

namespace os {

FileLock::FileLock(FileLock&& other) noexcept : handle_(std::exchange(other.handle_, -1)) {}

FileLock::~FileLock() {
  // Closing the handle drops the lock.
  if (handle_ != -1) ::CloseHandle(reinterpret_cast<HANDLE>(handle_));
}

std::expected<FileLock, std::string> lock_file(const std::filesystem::path& path) {
  // The reparse-point flag opens a link itself instead of what it names.
  const HANDLE file =
      ::CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE,
                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                    FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (file == INVALID_HANDLE_VALUE) return std::unexpected(last_error_text());
  FileLock lock(reinterpret_cast<std::intptr_t>(file));
  // One byte is enough: every holder locks the same one. Without a fail-at-once flag it waits.
  OVERLAPPED first_byte{};
  if (!::LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK, 0, 1, 0, &first_byte)) {
    return std::unexpected(last_error_text());
  }
  return lock;
}

}  // namespace os
