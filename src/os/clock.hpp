#pragma once
// Time in 100 ns units (since 1970 on Linux, since 1601 on Windows); only differences between two
// readings matter.
#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>

namespace os {

std::int64_t system_time_100ns();
// The last-write time of a file (links followed), in the same units.
std::expected<std::int64_t, std::string> last_write_time_100ns(const std::filesystem::path& path);

}  // namespace os
