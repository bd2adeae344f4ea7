#include "os/error.hpp"
#include "os/file_lock_steps.hpp"
#include "os/handle_win32.hpp"

namespace os {

std::expected<Handle, std::string> open_lock_file(const std::filesystem::path& path) {
  // The reparse-point flag opens a link itself instead of what it names.
  Handle file = adopt(::CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_ALWAYS,
                                    FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  if (!file) return std::unexpected(last_error_text());
  return file;
}

std::expected<bool, std::string> try_lock(const Handle& file) {
  // One byte is enough: every holder locks the same one.
  OVERLAPPED first_byte{};
  if (::LockFileEx(native(file), LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0,
                   &first_byte)) {
    return true;
  }
  if (::GetLastError() == ERROR_LOCK_VIOLATION) return false;
  return std::unexpected(last_error_text());
}

}  // namespace os
