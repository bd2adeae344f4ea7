#include "main/instance_lock.hpp"

#include <cstddef>

#include "main/text.hpp"
#include "os/clock.hpp"
#include "os/folders.hpp"
#include "os/process.hpp"
#include "os/self.hpp"

namespace shell {
namespace {

constexpr std::int64_t TICKS_PER_SECOND = 10'000'000;

// Creates the file exclusively and writes the own id; a failed write still holds the lock.
bool create_lock(const std::filesystem::path& path) {
  auto file = os::create_exclusive(path);
  if (!file) return false;
  (void)write_lock_pid(*file, os::current_pid());
  (void)file->close();
  return true;
}

// tasklist's list for the id holds the id's digits somewhere when the holder runs.
bool holder_is_alive(std::uint32_t pid) {
  const std::string digits = std::to_string(pid);
  os::ProcessSpec request;
  request.program = "tasklist";
  request.args = {"/FI", "PID eq " + digits, "/NH"};
  request.in = os::Stream::null_device;
  request.out = os::Stream::capture;
  request.err = os::Stream::capture;
  const auto run = os::run_and_wait(request);
  // Unable to ask counts as alive: better refuse than run twice.
  if (!run) return true;
  return decode_utf8_lossy(run->out).find(digits) != std::string::npos;
}

}  // namespace

std::filesystem::path lock_file_path() { return os::temp_dir() / LOCK_FILE_NAME; }

bool is_lock_stale(std::int64_t now, std::int64_t last_write) {
  return last_write <= now && now - last_write > LOCK_STALE_AFTER_SECS * TICKS_PER_SECOND;
}

std::optional<std::uint32_t> parse_lock_pid(std::string_view text) {
  std::string_view digits = trim_unicode_whitespace(text);
  if (digits.starts_with('+')) digits.remove_prefix(1);
  if (digits.empty()) return std::nullopt;
  std::uint64_t value = 0;
  for (const char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<std::uint64_t>(c - '0');
    if (value > 0xFFFF'FFFFull) return std::nullopt;
  }
  return static_cast<std::uint32_t>(value);
}

std::expected<void, std::string> write_lock_pid(os::OutputFile& file, std::uint32_t pid) {
  const std::string text = std::to_string(pid) + "\n";
  return file.write_all(text);
}

std::optional<std::filesystem::path> acquire_instance_lock() {
  const std::filesystem::path path = lock_file_path();

  if (const auto last_write = os::last_write_time_100ns(path)) {
    if (is_lock_stale(os::system_time_100ns(), *last_write)) (void)os::delete_file(path);
  }
  if (create_lock(path)) return path;

  const auto text = os::read_file(path);
  if (!text || !is_valid_utf8(*text)) return std::nullopt;
  const auto holder = parse_lock_pid(*text);
  if (!holder || holder_is_alive(*holder)) return std::nullopt;

  (void)os::delete_file(path);
  if (create_lock(path)) return path;
  return std::nullopt;
}

void release_instance_lock(const std::filesystem::path& path) { (void)os::delete_file(path); }

}  // namespace shell
