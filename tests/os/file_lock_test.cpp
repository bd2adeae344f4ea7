#include "os/file_lock.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <optional>
#include <thread>

#include "tests/support/lock_holder.hpp"
#include "tests/support/temp_folder.hpp"

namespace {

using namespace std::chrono_literals;
using test_support::another_process_can_lock;

TEST(FileLock, HeldAgainstOtherProcessesUntilDestroyed) {
  test_support::TempFolder temp;
  const auto path = temp / "guard";
  {
    auto lock = os::lock_file(path, 0ms);
    ASSERT_TRUE(lock) << lock.error();
    EXPECT_FALSE(another_process_can_lock(path));
  }
  EXPECT_TRUE(another_process_can_lock(path));
  EXPECT_TRUE(std::filesystem::is_regular_file(path));
}

TEST(FileLock, WaitsForTheHolderAndIsFreedWhenItsProcessEnds) {
  test_support::TempFolder temp;
  const auto path = temp / "guard";
  std::optional<test_support::OtherLockHolder> holder(std::in_place, path);
  ASSERT_TRUE(holder->holding());

  std::atomic<bool> locked{false};
  std::thread waiter([&] {
    auto lock = os::lock_file(path, 60s);
    locked = lock.has_value();
  });
  std::this_thread::sleep_for(300ms);
  EXPECT_FALSE(locked.load()) << "taken while another process held it";
  holder.reset();  // killed: the system drops its lock
  waiter.join();
  EXPECT_TRUE(locked.load());
}

TEST(FileLock, GivesUpWhenTheHolderKeepsItBeyondThePatience) {
  test_support::TempFolder temp;
  const auto path = temp / "guard";
  test_support::OtherLockHolder holder(path);
  ASSERT_TRUE(holder.holding());
  for (const auto patience : {0ms, 300ms}) {
    const auto start = std::chrono::steady_clock::now();
    const auto lock = os::lock_file(path, patience);
    const auto waited = std::chrono::steady_clock::now() - start;
    ASSERT_FALSE(lock) << patience.count();
    EXPECT_EQ(lock.error(),
              "still locked by another process after " + std::to_string(patience.count()) + " ms");
    EXPECT_GE(waited, patience);
  }
}

TEST(FileLock, LinkAtThePathIsNotFollowed) {
  test_support::TempFolder temp;
  std::filesystem::create_symlink(temp / "elsewhere", temp / "guard");
  EXPECT_FALSE(os::lock_file(temp / "guard", 0ms));
  EXPECT_FALSE(std::filesystem::exists(temp / "elsewhere"));
}

}  // namespace
