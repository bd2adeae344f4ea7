// Many copies of the program taking the lock at one moment; in a binary of its own, since twenty
// processes per race need a generous time limit on a loaded machine.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "lock_fixture.hpp"
#include "os/process.hpp"
#include "tests/support/child_process.hpp"

namespace shell {
namespace {

struct RaceResult {
  int acquired = 0;
  int refused = 0;
  int broken = 0;
  bool all_heard = false;  // every copy but the winner ended while the winner still held the lock
};

// Starts the copies of the lock probe at one moment; the winner holds the lock until every other
// copy has had its try, then releases it.
RaceResult race(const shell_test::UserEnv& user, int copies) {
  const auto go = user.root() / "go";
  const auto done = user.root() / "done";
  std::filesystem::remove(go);
  std::filesystem::remove(done);
  std::atomic<int> acquired{0}, refused{0}, broken{0};
  std::vector<std::thread> threads;
  for (int i = 0; i < copies; ++i) {
    threads.emplace_back([&] {
      os::Launch request;
      request.program = LOCK_PROBE_PATH;
      request.args = {go.string(), done.string()};
      const auto run = os::run_and_wait(request);
      if (!run) {
        ++broken;
      } else if (run->status.code == 0) {
        ++acquired;
      } else if (run->status.code == 3) {
        ++refused;
      } else {
        ++broken;
      }
    });
  }
  std::this_thread::sleep_for(300ms);
  std::ofstream(go) << "go";
  // The winner holds the lock until every other copy has ended, so that none can come in after
  // it; generous, since twenty processes and their tasklist runs crawl on a loaded machine.
  const auto deadline = std::chrono::steady_clock::now() + 5min;
  while (refused.load() + broken.load() < copies - 1 &&
         std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(10ms);
  }
  const bool all_heard = refused.load() + broken.load() >= copies - 1;
  std::ofstream(done) << "done";
  for (auto& thread : threads) thread.join();
  return {acquired.load(), refused.load(), broken.load(), all_heard};
}

// Twenty copies started at the same moment: the exclusive create lets exactly one in.
TEST_F(LockTest, RaceOfTwentyProcessesHasOneWinner) {
  add_live_tasklist();
  const auto result = race(user, 20);
  ASSERT_TRUE(result.all_heard) << "copies still running after five minutes";
  EXPECT_EQ(result.acquired, 1);
  EXPECT_EQ(result.refused, 19);
  EXPECT_EQ(result.broken, 0);
  EXPECT_FALSE(std::filesystem::exists(lock));  // the winner released it
}

// Twenty copies over a lock file left behind by a holder that no longer runs (what a crash
// leaves), or written more than a minute ago: however their takeovers interleave, one gets in.
void expect_one_winner_over(LockTest& test, const std::string& content, std::chrono::seconds age,
                            int rounds) {
  for (int round = 1; round <= rounds; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    test.write_lock(content, age);
    const auto result = race(test.user, 20);
    ASSERT_TRUE(result.all_heard) << "copies still running after five minutes";
    EXPECT_EQ(result.acquired, 1);
    EXPECT_EQ(result.refused, 19);
    EXPECT_EQ(result.broken, 0);
    EXPECT_FALSE(std::filesystem::exists(test.lock));
  }
}

TEST_F(LockTest, RaceOverADeadHoldersLockHasOneWinner) {
  add_live_tasklist();
  test_support::ChildProcess ended({"/bin/true"});
  const pid_t dead = ended.pid();
  ended.wait();
  expect_one_winner_over(*this, std::to_string(dead) + "\n", 0s, 5);
}

TEST_F(LockTest, RaceOverAStaleLockHasOneWinner) {
  add_live_tasklist();
  expect_one_winner_over(*this, own_pid_line, 61s, 2);  // the holder, this process, still runs
}

}  // namespace
}  // namespace shell
