#include "main/instance_lock.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <thread>

#include "lock_fixture.hpp"
#include "os/process.hpp"
#include "os/self.hpp"
#include "tests/support/lock_holder.hpp"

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

// The guard is held for a moment by another start's takeover: this start waits and takes over.
TEST_F(LockTest, TakeoverWaitsForAGuardHeldBriefly) {
  add_live_tasklist();
  const std::pair<std::string, std::chrono::seconds> abandoned[] = {
      {own_pid_line, 61s},   // stale: taken over before the create
      {"4294967295\n", 0s},  // holder gone: taken over after tasklist
  };
  for (const auto& [content, age] : abandoned) {
    test_support::OtherLockHolder holder(user.temp() / LOCK_GUARD_FILE_NAME, "0.5");
    ASSERT_TRUE(holder.holding());
    write_lock(content, age);
    EXPECT_TRUE(acquire_instance_lock()) << content;
    EXPECT_EQ(file_text(lock), own_pid_line);
  }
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

}  // namespace
}  // namespace shell
