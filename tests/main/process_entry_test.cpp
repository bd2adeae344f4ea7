#include "main/process_entry.hpp"

#include <gtest/gtest.h>
#include <pthread.h>

#include <csignal>
#include <fstream>
#include <mutex>

#include "fake_host.hpp"
#include "main/instance_lock.hpp"
#include "os/process.hpp"
#include "os/self.hpp"
#include "tests/support/child_process.hpp"
#include "tests/support/lock_holder.hpp"
#include "user_env.hpp"

namespace shell {
namespace {

using nlohmann::json;
using shell_test::FakeHost;
using shell_test::FakeHostLog;
using shell_test::file_text;

host::AppContext context_named(const std::string& identifier) {
  host::AppContext context;
  context.identifier = identifier;
  return context;
}

class EntryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // tasklist lists the id when /proc knows it; cmd and the rest only record.
    user.tools.add("tasklist",
                   "case \"$2\" in 'PID eq '*) n=${2#PID eq }; [ -d /proc/$n ] && "
                   "echo \"x.exe $n Console 1 1 K\";; esac; exit 0");
    for (const char* tool : {"taskkill", "reg", "cmd"}) user.tools.add(tool);
  }

  EntryParts parts() {
    return EntryParts{
        .make_host =
            [this] {
              ++hosts_made;
              return std::make_unique<FakeHost>(log);
            },
        .build_context = [] { return context_named("test.context"); },
        .workers = Workers{.install = [](engine::EventSink, engine::InstallRequest) {},
                           .check =
                               [this](engine::EventSink, engine::InstallRequest request) {
                                 std::lock_guard lock(mutex);
                                 check_runs.push_back(request.dir);
                               }},
    };
  }
  std::filesystem::path lock() const { return user.temp() / "nolt-bootstrapper.lock"; }

  shell_test::UserEnv user;
  std::shared_ptr<FakeHostLog> log = std::make_shared<FakeHostLog>();
  int hosts_made = 0;
  std::mutex mutex;
  std::vector<std::string> check_runs;  // under mutex
  std::vector<std::string> checks() {
    std::lock_guard lock(mutex);
    return check_runs;
  }
};

TEST_F(EntryTest, WindowedStartConfiguresTheHostInOrderAndReleasesTheLock) {
  bool lock_held_while_running = false;
  log->during_run = [&] { lock_held_while_running = std::filesystem::exists(lock()); };
  log->page_calls = {{"cancel_install", json::object()},
                     {"get_config", json::object()},
                     {"quit_app", json::object()}};
  const std::vector<std::string> args = {"/opt/nolt", "--Check", "x"};
  EXPECT_EQ(run_main(args, parts()), 0);
  EXPECT_EQ(hosts_made, 1);
  EXPECT_EQ(log->steps,
            (std::vector<std::string>{"dialog", "handler", "setup", "exit-hook", "build", "run"}));
  EXPECT_TRUE(log->context_built);
  EXPECT_EQ(log->run_args, args);
  ASSERT_EQ(log->calls.size(), 3u);
  EXPECT_EQ(log->calls[1]->answer, json({{"installDir", (user.roaming() / "Nolt").string()}}));
  EXPECT_EQ(log->app->exit_code(), 0);
  EXPECT_TRUE(checks().empty());  // "--Check" is not the flag
  EXPECT_TRUE(lock_held_while_running);
  EXPECT_FALSE(std::filesystem::exists(lock()));
}

TEST_F(EntryTest, CheckFlagStartsTheCheckRunFromTheSetupHook) {
  user.write_settings(R"({"installDir":"C:\\Oyun"})");
  EXPECT_EQ(run_main({"nolt", "--check", "--check"}, parts()), 0);
  ASSERT_TRUE(test_support::eventually([&] { return checks().size() == 1; }));
  EXPECT_EQ(checks(), std::vector<std::string>{"C:\\Oyun"});
}

TEST_F(EntryTest, UninstallWinsAndTakesNoLockAndShowsNoWindow) {
  user.write_settings(json({{"installDir", (user.root() / "gone").string()}}).dump());
  testing::internal::CaptureStderr();
  EXPECT_EQ(run_main({"nolt", "--check", "--uninstall"}, parts()), 0);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(hosts_made, 0);
  EXPECT_FALSE(std::filesystem::exists(lock()));
  EXPECT_FALSE(std::filesystem::exists(user.settings_file()));
  EXPECT_TRUE(user.tools.wait_for_call("cmd[/D /V:OFF /C timeout", std::chrono::seconds(5)));
}

TEST_F(EntryTest, SecondCopyWritesTheRefusalLineAndEndsWithZero) {
  std::ofstream(lock()) << os::current_pid() << "\n";  // held by a live process
  testing::internal::CaptureStderr();
  EXPECT_EQ(run_main({"nolt"}, parts()), 0);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Nolt Bootstrapper zaten acik\n");
  EXPECT_EQ(hosts_made, 0);
  EXPECT_EQ(file_text(lock()), std::to_string(os::current_pid()) + "\n");
}

// Another process keeps the takeover guard: whatever the abandoned lock file, the start is
// refused once its patience is spent, and the file stays as it was.
TEST_F(EntryTest, StartWhileAnotherProcessKeepsTheGuardIsRefusedInTime) {
  using namespace std::chrono_literals;
  test_support::OtherLockHolder holder(user.temp() / LOCK_GUARD_FILE_NAME);
  ASSERT_TRUE(holder.holding());
  const struct {
    const char* name;
    std::string content;
    std::chrono::seconds age;
  } cases[] = {
      {"stale, holder alive", std::to_string(os::current_pid()) + "\n", 61s},
      {"fresh, holder gone", "4294967295\n", 0s},
      {"stale, holder gone", "4294967295\n", 61s},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::ofstream(lock(), std::ios::binary) << c.content;
    std::filesystem::last_write_time(lock(), std::filesystem::file_time_type::clock::now() - c.age);
    os::Launch request;
    // A start that waits for ever is ended by timeout(1) with status 124; the limit leaves room
    // for a loaded machine's slow process starts.
    request.program = "timeout";
    request.args = {"15", SHELL_PROBE_PATH};
    request.err = os::Stream::capture;
    const auto start = std::chrono::steady_clock::now();
    const auto run = os::run_and_wait(request);
    const auto took = std::chrono::steady_clock::now() - start;
    ASSERT_TRUE(run);
    EXPECT_EQ(run->status.code, 0);
    EXPECT_EQ(run->err, "Nolt Bootstrapper zaten acik\n");
    EXPECT_EQ(file_text(lock()), c.content);
    EXPECT_GE(took, LOCK_GUARD_PATIENCE);
  }
}

TEST_F(EntryTest, HostThatCannotBeBuiltIsAFatalErrorAndTheLockStays) {
  log->build_error = "no display";
  EXPECT_EXIT(run_main({"nolt"}, parts()), testing::KilledBySignal(SIGABRT),
              "^the window application could not be started: no display\n$");
  EXPECT_TRUE(std::filesystem::exists(lock()));
}

TEST(ContextThread, BuildsOnAnEightMebibyteStack) {
  std::size_t stack = 0;
  const auto context = build_context_on_large_stack([&] {
    pthread_attr_t attributes;
    if (pthread_getattr_np(pthread_self(), &attributes) == 0) {
      pthread_attr_getstacksize(&attributes, &stack);
      pthread_attr_destroy(&attributes);
    }
    return context_named("built");
  });
  ASSERT_TRUE(context);
  EXPECT_EQ(context->identifier, "built");
  EXPECT_GE(stack, 8u * 1024 * 1024);
}

TEST(ContextThread, ThreadThatCannotStartGivesTheSystemError) {
  bool ran = false;
  const auto context = build_context_on_large_stack(
      [&] {
        ran = true;
        return host::AppContext{};
      },
      std::size_t{1} << 62);
  ASSERT_FALSE(context);
  EXPECT_NE(context.error().find("(os error "), std::string::npos) << context.error();
  EXPECT_FALSE(ran);
}

}  // namespace
}  // namespace shell
