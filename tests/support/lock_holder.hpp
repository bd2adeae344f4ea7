#pragma once
// Another process holding a file's lock, of the kind os::lock_file takes (util-linux flock(1)).
#include <filesystem>
#include <string>

#include "tests/support/child_process.hpp"

namespace test_support {

class OtherLockHolder {
 public:
  // Holds the lock until destroyed (killed) or until `seconds` have passed (it ends and the system
  // drops the lock).
  explicit OtherLockHolder(const std::filesystem::path& path, const std::string& seconds = "600");

  // Whether the lock was seen taken within 20 s of the start (a loaded machine starts slowly).
  bool holding() const { return holding_; }

 private:
  ChildProcess process_;
  bool holding_ = false;
};

// Whether another process can take the lock at once (flock -n).
bool another_process_can_lock(const std::filesystem::path& path);

}  // namespace test_support
