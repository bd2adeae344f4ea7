#pragma once
// The single-instance lock: a file in the temp folder holding its owner's process id.
#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "os/files.hpp"

namespace shell {

inline constexpr std::int64_t LOCK_STALE_AFTER_SECS = 60;
inline constexpr std::string_view LOCK_FILE_NAME = "nolt-bootstrapper.lock";
// Beside the lock file: held only while a start deletes an abandoned lock file, so that two
// takeovers of one file cannot both succeed.
inline constexpr std::string_view LOCK_GUARD_FILE_NAME = "nolt-bootstrapper.lock.guard";
// How long one start waits for the guard in all; while another process keeps it longer, the
// abandoned file stays and the start is refused instead of waiting without a window.
inline constexpr std::chrono::milliseconds LOCK_GUARD_PATIENCE{3000};

std::filesystem::path lock_file_path();

// The lock file's path when the lock was taken; nullopt when another copy holds it.
std::optional<std::filesystem::path> acquire_instance_lock();
// The id in decimal and one line feed.
std::expected<void, std::string> write_lock_pid(os::OutputFile& file, std::uint32_t pid);
// Deletes the file without reading it; errors are ignored.
void release_instance_lock(const std::filesystem::path& path);

// Times in 100 ns units. A last write in the future is never stale; exactly 60 s is not stale.
bool is_lock_stale(std::int64_t now, std::int64_t last_write);
// Unicode white space around an optional "+" and decimal digits of at most 2^32 - 1.
std::optional<std::uint32_t> parse_lock_pid(std::string_view text);

}  // namespace shell
