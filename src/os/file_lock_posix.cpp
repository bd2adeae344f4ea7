#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

#include "os/error.hpp"
#include "os/file_lock.hpp"

namespace os {

std::expected<FileLock, std::string> lock_file(const std::filesystem::path& path) {
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return std::unexpected(last_error_text());
  FileLock lock{Handle(fd)};
  while (::flock(fd, LOCK_EX) != 0) {
    if (errno != EINTR) return std::unexpected(last_error_text());
  }
  return lock;
}

}  // namespace os
