#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

#include "os/error.hpp"
#include "os/file_lock_steps.hpp"

namespace os {

std::expected<Handle, std::string> open_lock_file(const std::filesystem::path& path) {
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return std::unexpected(last_error_text());
  return Handle(fd);
}

std::expected<bool, std::string> try_lock(const Handle& file) {
  while (::flock(static_cast<int>(file.get()), LOCK_EX | LOCK_NB) != 0) {
    if (errno == EWOULDBLOCK) return false;
    if (errno != EINTR) return std::unexpected(last_error_text());
  }
  return true;
}

}  // namespace os
