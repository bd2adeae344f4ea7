#include <utility>

#include "os/error.hpp"
#include "os/file_lock.hpp"
#include "os/handle_win32.hpp"

namespace os {

std::expected<FileLock, std::string> lock_file(const std::filesystem::path& path) {
  // The reparse-point flag opens a link itself instead of what it names.
  Handle file = adopt(::CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_ALWAYS,
                                    FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  if (!file) return std::unexpected(last_error_text());
  const HANDLE raw = native(file);
  FileLock lock(std::move(file));
  // One byte is enough: every holder locks the same one. Without a fail-at-once flag it waits.
  OVERLAPPED first_byte{};
  if (!::LockFileEx(raw, LOCKFILE_EXCLUSIVE_LOCK, 0, 1, 0, &first_byte)) {
    return std::unexpected(last_error_text());
  }
  return lock;
}

}  // namespace os
