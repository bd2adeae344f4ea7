#include <windows.h>

#include "os/clock.hpp"
#include "os/error.hpp"

namespace os {
namespace {

std::int64_t to_100ns(const FILETIME& time) {
  return static_cast<std::int64_t>((static_cast<std::uint64_t>(time.dwHighDateTime) << 32) |
                                   time.dwLowDateTime);
}

}  // namespace

std::int64_t system_time_100ns() {
  FILETIME now{};
  ::GetSystemTimePreciseAsFileTime(&now);
  return to_100ns(now);
}

std::expected<std::int64_t, std::string> last_write_time_100ns(const std::filesystem::path& path) {
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (!::GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) {
    return std::unexpected(last_error_text());
  }
  return to_100ns(data.ftLastWriteTime);
}

}  // namespace os
