#include "os/file_lock.hpp"

#include <algorithm>
#include <thread>

#include "os/file_lock_steps.hpp"

namespace os {
namespace {

// A guard is held for a few file operations: short polls cost nothing while it is free.
constexpr std::chrono::milliseconds POLL_INTERVAL{10};

}  // namespace

std::expected<FileLock, std::string> lock_file(const std::filesystem::path& path,
                                               std::chrono::milliseconds patience) {
  auto file = open_lock_file(path);
  if (!file) return std::unexpected(file.error());
  const auto deadline = std::chrono::steady_clock::now() + patience;
  while (true) {
    const auto taken = try_lock(*file);
    if (!taken) return std::unexpected(taken.error());
    if (*taken) return FileLock(std::move(*file));
    const auto now = std::chrono::steady_clock::now();
    if (now >= deadline) {
      return std::unexpected("still locked by another process after " +
                             std::to_string(patience.count()) + " ms");
    }
    std::this_thread::sleep_for(
        std::min<std::chrono::steady_clock::duration>(POLL_INTERVAL, deadline - now));
  }
}

}  // namespace os
