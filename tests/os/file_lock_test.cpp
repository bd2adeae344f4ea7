#include "os/file_lock.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <optional>
#include <thread>

#include "os/process.hpp"
#include "tests/support/child_process.hpp"
#include "tests/support/temp_folder.hpp"

namespace {

using namespace std::chrono_literals;

// util-linux flock(1) takes the same kind of lock from another process; -n gives up at once.
bool another_process_can_lock(const std::filesystem::path& path) {
  const auto run = os::run_and_wait(os::Launch{"flock",
                                               {"-n", path.string(), "true"},
                                               os::Stream::null_device,
                                               os::Stream::null_device,
                                               os::Stream::null_device,
                                               {}});
  return run && run->status.code == 0;
}

TEST(FileLock, HeldAgainstOtherProcessesUntilDestroyed) {
  test_support::TempFolder temp;
  const auto path = temp / "guard";
  {
    auto lock = os::lock_file(path);
    ASSERT_TRUE(lock) << lock.error();
    EXPECT_FALSE(another_process_can_lock(path));
  }
  EXPECT_TRUE(another_process_can_lock(path));
  EXPECT_TRUE(std::filesystem::is_regular_file(path));
}

TEST(FileLock, WaitsForTheHolderAndIsFreedWhenItsProcessEnds) {
  test_support::TempFolder temp;
  const auto path = temp / "guard";
  std::optional<test_support::ChildProcess> holder;
  // The shell itself keeps the locked descriptor, so ending it ends the lock.
  holder.emplace(std::vector<std::string>{
      "/bin/sh", "-c", "exec 9>>'" + path.string() + "'; flock 9; exec sleep 60"});
  ASSERT_TRUE(test_support::eventually([&] { return !another_process_can_lock(path); }, 5000));

  std::atomic<bool> locked{false};
  std::thread waiter([&] {
    auto lock = os::lock_file(path);
    locked = lock.has_value();
  });
  std::this_thread::sleep_for(300ms);
  EXPECT_FALSE(locked.load()) << "taken while another process held it";
  holder.reset();  // killed: the system drops its lock
  waiter.join();
  EXPECT_TRUE(locked.load());
}

TEST(FileLock, LinkAtThePathIsNotFollowed) {
  test_support::TempFolder temp;
  std::filesystem::create_symlink(temp / "elsewhere", temp / "guard");
  EXPECT_FALSE(os::lock_file(temp / "guard"));
  EXPECT_FALSE(std::filesystem::exists(temp / "elsewhere"));
}

}  // namespace
