#include "main/instance_lock.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <thread>

#include "os/process.hpp"
#include "os/self.hpp"
#include "tests/support/child_process.hpp"
#include "user_env.hpp"

namespace shell {
namespace {

using namespace std::chrono_literals;
using shell_test::file_text;

constexpr std::int64_t SECOND = 10'000'000;

TEST(LockStaleness, MoreThanSixtySecondsInThePastOnly) {
  const std::int64_t now = 1'700'000'000 * SECOND;
  EXPECT_FALSE(is_lock_stale(now, now));
  EXPECT_FALSE(is_lock_stale(now, now - 60 * SECOND));
  EXPECT_TRUE(is_lock_stale(now, now - 60 * SECOND - 1));
  EXPECT_TRUE(is_lock_stale(now, 0));
  EXPECT_FALSE(is_lock_stale(now, now + 1));
  EXPECT_FALSE(is_lock_stale(now, now + 3600 * SECOND));
}

TEST(LockContent, UnsignedDecimalWithOptionalPlus) {
  const std::pair<std::string, std::optional<std::uint32_t>> cases[] = {
      {"123\n", 123},
      {"  123\r\n", 123},
      {"\xE3\x80\x80"
       "42\xC2\xA0",
       42},
      {"+7", 7},
      {"007", 7},
      {"4294967295", 4294967295u},
      {"4294967296", std::nullopt},
      {"99999999999999999999", std::nullopt},
      {"+", std::nullopt},
      {"++1", std::nullopt},
      {"-1", std::nullopt},
      {"12 3", std::nullopt},
      {"12a", std::nullopt},
      {"\xD9\xA1", std::nullopt},  // an Arabic-Indic digit is not an ASCII digit
      {"  \n", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& [text, pid] : cases) EXPECT_EQ(parse_lock_pid(text), pid) << text;
}

class LockTest : public ::testing::Test {
 protected:
  shell_test::UserEnv user;
  std::filesystem::path lock = user.temp() / "nolt-bootstrapper.lock";
  std::string own_pid_line = std::to_string(os::current_pid()) + "\n";

  void write_lock(const std::string& bytes, std::chrono::seconds age = 0s) {
    std::ofstream(lock, std::ios::binary) << bytes;
    std::filesystem::last_write_time(lock, std::filesystem::file_time_type::clock::now() - age);
  }
  // tasklist lists the id when /proc knows it.
  void add_live_tasklist() {
    user.tools.add("tasklist",
                   "n=${2#PID eq }; [ -d /proc/$n ] && echo \"fake.exe  $n Console  1  1.024 K\"\n"
                   "exit 0");
  }
};

TEST_F(LockTest, NoLockFileIsAcquiredWithTheOwnId) {
  add_live_tasklist();
  const auto acquired = acquire_instance_lock();
  ASSERT_TRUE(acquired);
  EXPECT_EQ(*acquired, lock);
  EXPECT_EQ(file_text(lock), own_pid_line);
  EXPECT_TRUE(user.tools.calls().empty());
}

struct HolderCase {
  const char* name;
  std::string content;
  std::string tasklist_body;  // empty: no tasklist on PATH
  bool acquired;
  std::string tasklist_call;  // empty: tasklist must not run
};

TEST_F(LockTest, FreshLockFileHolderCheck) {
  const HolderCase cases[] = {
      {"holder alive", "123\r\n", "echo 'x.exe 123 Console'", false,
       "tasklist[/FI][PID eq 123][/NH]"},
      {"holder gone", " 123 ", "echo 'INFO: No tasks are running'", true,
       "tasklist[/FI][PID eq 123][/NH]"},
      {"plus sign", "+0042", "exit 0", true, "tasklist[/FI][PID eq 42][/NH]"},
      {"largest id", "4294967295", "exit 0", true, "tasklist[/FI][PID eq 4294967295][/NH]"},
      {"id inside a longer number", "12", "echo 'x.exe 4123 Console 9 K'", false,
       "tasklist[/FI][PID eq 12][/NH]"},
      {"exit status plays no part", "12", "echo 12; exit 3", false,
       "tasklist[/FI][PID eq 12][/NH]"},
      {"standard error is not read", "12", "echo 12 >&2", true, "tasklist[/FI][PID eq 12][/NH]"},
      {"invalid output bytes", "12", "printf '\\377\\061\\062\\377'", false,
       "tasklist[/FI][PID eq 12][/NH]"},
      {"tasklist missing", "12", "", false, ""},
      {"negative", "-1", "exit 0", false, ""},
      {"letters", "abc", "exit 0", false, ""},
      {"only white space", " \r\n", "exit 0", false, ""},
      {"empty", "", "exit 0", false, ""},
      {"too large", "4294967296", "exit 0", false, ""},
      {"not UTF-8", "12\xFF", "exit 0", false, ""},
  };
  for (const auto& c : cases) {
    std::filesystem::remove_all(user.tools.bin());
    std::filesystem::create_directories(user.tools.bin());
    std::filesystem::remove(user.root() / "tools" / "calls.log");
    if (!c.tasklist_body.empty()) user.tools.add("tasklist", c.tasklist_body);
    write_lock(c.content);

    const auto acquired = acquire_instance_lock();
    EXPECT_EQ(acquired.has_value(), c.acquired) << c.name;
    EXPECT_EQ(file_text(lock), c.acquired ? own_pid_line : c.content) << c.name;
    const auto calls = user.tools.calls();
    if (c.tasklist_call.empty()) {
      EXPECT_TRUE(calls.empty()) << c.name;
    } else {
      EXPECT_EQ(calls, std::vector<std::string>{c.tasklist_call}) << c.name;
    }
  }
}

TEST_F(LockTest, StaleLockIsTakenOverWithoutAsking) {
  add_live_tasklist();
  write_lock(own_pid_line, 61s);  // the holder, this very process, still runs
  EXPECT_TRUE(acquire_instance_lock());
  EXPECT_EQ(file_text(lock), own_pid_line);
  EXPECT_TRUE(user.tools.calls().empty());
}

TEST_F(LockTest, YoungAndFutureLocksAreLeftToTheHolderCheck) {
  add_live_tasklist();
  for (const auto age : {59s, -3600s}) {
    write_lock("1\n", age);  // id 1 is always alive
    EXPECT_FALSE(acquire_instance_lock()) << age.count();
    EXPECT_EQ(file_text(lock), "1\n");
  }
  EXPECT_EQ(user.tools.calls().size(), 2u);
}

TEST_F(LockTest, FolderInTheLockFilesPlaceIsAlwaysRefused) {
  add_live_tasklist();
  std::filesystem::create_directory(lock);
  std::filesystem::last_write_time(lock, std::filesystem::file_time_type::clock::now() - 3600s);
  EXPECT_FALSE(acquire_instance_lock());
  EXPECT_TRUE(std::filesystem::is_directory(lock));
}

TEST_F(LockTest, ReleaseDeletesWhateverIsThere) {
  write_lock("999\n");
  release_instance_lock(lock);
  EXPECT_FALSE(std::filesystem::exists(lock));
  release_instance_lock(lock);  // nothing there: ignored
}

TEST_F(LockTest, WriteLockPidWritesDigitsAndOneLineFeed) {
  auto file = os::create_exclusive(lock);
  ASSERT_TRUE(file);
  EXPECT_TRUE(write_lock_pid(*file, 4294967295u));
  ASSERT_TRUE(file->close());
  EXPECT_EQ(file_text(lock), "4294967295\n");
}

struct RaceResult {
  int acquired = 0;
  int refused = 0;
  int broken = 0;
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
      os::ProcessSpec request;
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
  // Generous: twenty processes and their tasklist runs on a loaded machine.
  const auto deadline = std::chrono::steady_clock::now() + 30s;
  while (refused.load() + broken.load() < copies - 1 &&
         std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(10ms);
  }
  std::ofstream(done) << "done";
  for (auto& thread : threads) thread.join();
  return {acquired.load(), refused.load(), broken.load()};
}

// Twenty copies started at the same moment: the exclusive create lets exactly one in.
TEST_F(LockTest, RaceOfTwentyProcessesHasOneWinner) {
  add_live_tasklist();
  const auto result = race(user, 20);
  EXPECT_EQ(result.acquired, 1);
  EXPECT_EQ(result.refused, 19);
  EXPECT_EQ(result.broken, 0);
  EXPECT_FALSE(std::filesystem::exists(lock));  // the winner released it
}

// Twenty copies over a lock file left behind, by a holder that no longer runs (what a crash
// leaves) or written more than a minute ago: however their takeovers interleave, one gets in.
TEST_F(LockTest, RaceOverAnAbandonedLockHasOneWinner) {
  add_live_tasklist();
  test_support::ChildProcess ended({"/bin/true"});
  const pid_t dead = ended.pid();
  ended.wait();
  const struct {
    const char* name;
    std::string content;
    std::chrono::seconds age;
  } cases[] = {
      {"holder gone", std::to_string(dead) + "\n", 0s},
      {"stale, holder alive", own_pid_line, 61s},
  };
  for (const auto& c : cases) {
    for (int round = 1; round <= 5; ++round) {
      SCOPED_TRACE(std::string(c.name) + ", round " + std::to_string(round));
      write_lock(c.content, c.age);
      const auto result = race(user, 20);
      EXPECT_EQ(result.acquired, 1);
      EXPECT_EQ(result.refused, 19);
      EXPECT_EQ(result.broken, 0);
      EXPECT_FALSE(std::filesystem::exists(lock));
    }
  }
}

}  // namespace
}  // namespace shell
