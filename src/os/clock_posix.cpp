#include <sys/stat.h>

#include <ctime>

#include "os/clock.hpp"
#include "os/error.hpp"

namespace os {
namespace {

std::int64_t to_100ns(const timespec& time) {
  return static_cast<std::int64_t>(time.tv_sec) * 10'000'000 + time.tv_nsec / 100;
}

}  // namespace

std::int64_t system_time_100ns() {
  timespec now{};
  ::clock_gettime(CLOCK_REALTIME, &now);
  return to_100ns(now);
}

std::expected<std::int64_t, std::string> last_write_time_100ns(const std::filesystem::path& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return std::unexpected(last_error_text());
  return to_100ns(info.st_mtim);
}

}  // namespace os
