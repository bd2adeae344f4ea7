#include "tests/support/lock_holder.hpp"

#include "os/process.hpp"

namespace test_support {

// The shell itself keeps the locked descriptor, so ending it ends the lock.
OtherLockHolder::OtherLockHolder(const std::filesystem::path& path, const std::string& seconds)
    : process_({"/bin/sh", "-c", "exec 9>>\"$1\"; flock 9; exec sleep \"$2\"", "sh", path.string(),
                seconds}) {
  holding_ = eventually([&] { return !another_process_can_lock(path); }, 20000);
}

bool another_process_can_lock(const std::filesystem::path& path) {
  const auto run = os::run_and_wait(os::Launch{"flock",
                                               {"-n", path.string(), "true"},
                                               os::Stream::null_device,
                                               os::Stream::null_device,
                                               os::Stream::null_device,
                                               {}});
  return run && run->status.code == 0;
}

}  // namespace test_support
