#include "os/process.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "os/files.hpp"
#include "tests/support/scoped_env.hpp"
#include "tests/support/temp_folder.hpp"

namespace {

using os::Launch;
using os::Stream;

Launch shell(std::string script, Stream out = Stream::capture, Stream err = Stream::capture) {
  return Launch{"sh", {"-c", std::move(script)}, Stream::null_device, out, err, {}};
}

Launch shell_free(const std::string& program) {
  return Launch{program, {}, Stream::null_device, Stream::null_device, Stream::null_device, {}};
}

bool wait_until(const std::function<bool()>& condition) {
  for (int i = 0; i < 500; ++i) {
    if (condition()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

TEST(RunAndWait, CapturesSeveralMebibytesOnBothStreams) {
  // Writing stderr first would block forever if stdout were read to its end before stderr.
  auto run = os::run_and_wait(
      shell("yes err | head -c 5000000 >&2; yes out | head -c 6000000; yes err | head -c 8 >&2"));
  ASSERT_TRUE(run.has_value()) << run.error();
  EXPECT_EQ(run->status.code, 0);
  ASSERT_EQ(run->out.size(), 6000000U);
  ASSERT_EQ(run->err.size(), 5000008U);
  EXPECT_EQ(run->out.substr(0, 8), "out\nout\n");
  EXPECT_EQ(run->err.find_first_not_of("er\n"), std::string::npos);
}

TEST(RunAndWait, PassesArgumentsOneByOne) {
  Launch request{"printf",
                 {"[%s]\n", "two words", "", "a\"b", "%PATH%", "*"},
                 Stream::null_device,
                 Stream::capture,
                 Stream::null_device,
                 {}};
  auto run = os::run_and_wait(request);
  ASSERT_TRUE(run.has_value()) << run.error();
  EXPECT_EQ(run->out, "[two words]\n[]\n[a\"b]\n[%PATH%]\n[*]\n");
}

TEST(RunAndWait, ExtraEnvironmentReachesTheChildAlone) {
  test_support::ScopedEnv env;
  env.set("NOLT_INHERITED", "kept");
  env.set("NOLT_REPLACED", "old");
  // Windows looks names up without regard to case: no other form of the name may stay behind.
  env.set("nolt_replaced", "old");
  env.set("Nolt_Replaced", "old");
  auto request = shell(
      "printf '%s|%s|%s' \"$NOLT_INHERITED\" \"$NOLT_REPLACED\" \"$NOLT_ADDED\";"
      " env | grep -ic '^NOLT_REPLACED='");
  request.extra_env = {{"NOLT_REPLACED", "new % & \"x\""}, {"NOLT_ADDED", ""}};
  auto run = os::run_and_wait(request);
  ASSERT_TRUE(run.has_value()) << run.error();
  EXPECT_EQ(run->out, "kept|new % & \"x\"|1\n");
  EXPECT_STREQ(std::getenv("NOLT_REPLACED"), "old");
  EXPECT_EQ(std::getenv("NOLT_ADDED"), nullptr);

  for (const char* name : {"", "A=B"}) {
    request.extra_env = {{name, "x"}};
    EXPECT_FALSE(os::run_and_wait(request)) << name;
  }
}

TEST(RunAndWait, ReportsExitCodeAndSignal) {
  auto exited = os::run_and_wait(shell("exit 7"));
  ASSERT_TRUE(exited.has_value());
  EXPECT_EQ(exited->status.code, 7);
  EXPECT_FALSE(exited->status.signaled);

  auto killed = os::run_and_wait(shell("kill -9 $$"));
  ASSERT_TRUE(killed.has_value());
  EXPECT_EQ(killed->status.code, 128 + 9);
  EXPECT_TRUE(killed->status.signaled);
}

TEST(RunAndWait, StreamsGoWhereAsked) {
  auto run = os::run_and_wait(
      shell("t=$(readlink /proc/$$/fd/0 /proc/$$/fd/1); echo \"$t\" >&2", Stream::null_device));
  ASSERT_TRUE(run.has_value());
  EXPECT_EQ(run->out, "");
  EXPECT_EQ(run->err, "/dev/null\n/dev/null\n");

  // An inherited stream is this process's own.
  auto inherited =
      os::run_and_wait(shell("readlink /proc/$$/fd/2", Stream::capture, Stream::inherit));
  ASSERT_TRUE(inherited.has_value());
  EXPECT_EQ(inherited->out, std::filesystem::read_symlink("/proc/self/fd/2").string() + "\n");
}

TEST(RunAndWait, UsesWorkingFolder) {
  test_support::TempFolder temp;
  auto request = shell("pwd -P");
  request.working_dir = temp.path();
  auto run = os::run_and_wait(request);
  ASSERT_TRUE(run.has_value()) << run.error();
  EXPECT_EQ(run->out, temp.path().string() + "\n");
}

TEST(RunAndWait, StartFailureGivesSystemErrorText) {
  test_support::TempFolder temp;
  std::filesystem::create_directory(temp / "dir");
  const std::pair<std::string, std::string> cases[] = {
      {"nolt-test-no-such-program", "No such file or directory (os error 2)"},
      {(temp / "missing").string(), "No such file or directory (os error 2)"},
      {(temp / "dir").string(), "Permission denied (os error 13)"},
      {"", "No such file or directory (os error 2)"},
  };
  for (const auto& [program, expected] : cases) {
    auto run = os::run_and_wait(
        Launch{program, {}, Stream::null_device, Stream::capture, Stream::capture, {}});
    ASSERT_FALSE(run.has_value()) << program;
    EXPECT_EQ(run.error(), expected) << program;
    auto detached = os::start_detached(shell_free(program));
    ASSERT_FALSE(detached.has_value()) << program;
    EXPECT_EQ(detached.error(), expected) << program;
  }
}

// A zombie keeps its /proc entry until reaped; a reaped child loses it.
TEST(StartDetached, LeavesNoZombie) {
  test_support::TempFolder temp;
  auto pid_file = temp / "pid";
  ASSERT_TRUE(os::start_detached(shell("echo $$ > '" + pid_file.string() + ".tmp'; mv '" +
                                           pid_file.string() + ".tmp' '" + pid_file.string() + "'",
                                       Stream::null_device, Stream::null_device)));
  ASSERT_TRUE(wait_until([&] { return std::filesystem::exists(pid_file); }));
  std::string pid = os::read_file(pid_file).value();
  pid.pop_back();
  EXPECT_TRUE(wait_until([&] { return !std::filesystem::exists("/proc/" + pid); }))
      << "process " << pid << " still has a /proc entry";
}

TEST(StartDetached, RawTailArrivesAsOneArgument) {
  test_support::TempFolder temp;
  auto script = temp / "show-args";
  auto log = temp / "args";
  ASSERT_TRUE(os::write_file(script, "#!/bin/sh\nprintf '%s|' \"$#\" \"$@\" > '" + log.string() +
                                         ".tmp'\nmv '" + log.string() + ".tmp' '" + log.string() +
                                         "'\n"));
  ::chmod(script.c_str(), 0755);
  const std::string tail = "/C timeout /t 1 /nobreak >nul & rd /s /q \"C:\\a b\\%X%\"";
  ASSERT_TRUE(os::start_detached_raw(script.string(), tail, Stream::inherit, Stream::null_device,
                                     Stream::null_device));
  ASSERT_TRUE(wait_until([&] { return std::filesystem::exists(log); }));
  EXPECT_EQ(os::read_file(log).value(), "1|" + tail + "|");
}

}  // namespace
