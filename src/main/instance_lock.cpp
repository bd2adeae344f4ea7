#include "main/instance_lock.hpp"

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <utility>

#include "main/text.hpp"
#include "os/clock.hpp"
#include "os/file_lock.hpp"
#include "os/folders.hpp"
#include "os/path_text.hpp"
#include "os/process.hpp"
#include "os/self.hpp"
#include "os/system_tool.hpp"
#include "os/utf8_text.hpp"

namespace shell {
namespace {

constexpr std::int64_t TICKS_PER_SECOND = 10'000'000;

// What a start saw of the lock file: its last write and its bytes, each when it could be read.
struct Seen {
  std::optional<std::int64_t> last_write;
  std::optional<std::string> content;
  bool operator==(const Seen&) const = default;
};

Seen look_at(const std::filesystem::path& path) {
  Seen seen;
  if (auto last_write = os::last_write_time_100ns(path)) seen.last_write = *last_write;
  if (auto content = os::read_file(path)) seen.content = std::move(*content);
  return seen;
}

// Deletes the lock file only while it is still the one seen, with every other start's takeover
// held off meanwhile: of several starts that judged the same file abandoned, only the first
// deletes it, and the others find the new owner's file (or none) and leave it alone.
// The guard is waited for until `deadline` at most, which one start shares between its takeovers.
void take_over(const std::filesystem::path& path, const Seen& seen,
               std::chrono::steady_clock::time_point deadline) {
  const auto patience = std::max(
      std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()),
      std::chrono::milliseconds{0});
  const auto guard =
      os::lock_file(path.parent_path() / os::utf8_path(LOCK_GUARD_FILE_NAME), patience);
  // Without the guard nothing is deleted; the exclusive create that follows decides, and fails
  // while the file is there.
  if (!guard) return;
  if (look_at(path) == seen) (void)os::delete_file(path);
}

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
  auto tasklist = os::system_tool_program(os::SystemTool::tasklist);
  // Unable to ask counts as alive: better refuse than run twice.
  if (!tasklist) return true;
  os::Launch request;
  request.program = std::move(*tasklist);
  request.args = {"/FI", "PID eq " + digits, "/NH"};
  request.in = os::Stream::null_device;
  request.out = os::Stream::capture;
  request.err = os::Stream::capture;
  const auto run = os::run_and_wait(request);
  // Unable to ask counts as alive: better refuse than run twice.
  if (!run) return true;
  return os::decode_utf8_lossy(run->out).find(digits) != std::string::npos;
}

}  // namespace

std::filesystem::path lock_file_path() { return os::temp_dir() / os::utf8_path(LOCK_FILE_NAME); }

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
  const auto guard_deadline = std::chrono::steady_clock::now() + LOCK_GUARD_PATIENCE;

  const Seen before = look_at(path);
  if (before.last_write && is_lock_stale(os::system_time_100ns(), *before.last_write)) {
    take_over(path, before, guard_deadline);
  }
  if (create_lock(path)) return path;

  const Seen seen = look_at(path);
  const auto& text = seen.content;
  if (!text || !os::is_valid_utf8(*text)) return std::nullopt;
  const auto holder = parse_lock_pid(*text);
  if (!holder || holder_is_alive(*holder)) return std::nullopt;

  take_over(path, seen, guard_deadline);
  if (create_lock(path)) return path;
  return std::nullopt;
}

void release_instance_lock(const std::filesystem::path& path) { (void)os::delete_file(path); }

}  // namespace shell
