#include "engine/main_app.hpp"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/support/child_process.hpp"
#include "tests/support/fake_tools.hpp"
#include "tests/support/standins_on_path.hpp"

namespace {

using test_support::FakeTools;

const std::string RUNNING =
    "\r\nNolt.exe                      4242 Console                    1     12,345 K\r\n";
const std::string NOT_RUNNING =
    "INFO: No tasks are running which match the specified criteria.\r\n";

const std::vector<std::string> TASKLIST_ARGS = {"/FI", "IMAGENAME eq Nolt.exe", "/NH"};
const std::vector<std::string> TASKKILL_ARGS = {"/IM", "Nolt.exe", "/T", "/F"};

TEST(IsMainAppRunning, LooksForTheImageNameInStdoutOnly) {
  struct Case {
    const char* name;
    std::string out;
    std::string err;
    int status;
    bool expected;
  };
  const Case cases[] = {
      {"listed", RUNNING, "", 0, true},
      {"no match message", NOT_RUNNING, "", 0, false},
      {"no match message, status 1", NOT_RUNNING, "", 1, false},
      {"listed, failing status", RUNNING, "", 1, true},
      {"capitals", "NOLT.EXE 1 Console", "", 0, true},
      {"mixed case inside a word", "xxnOlT.ExEyy", "", 0, true},
      {"invalid UTF-8 around it", "\xff\x81\xc3Nolt.exe\xe2\x82", "", 0, true},
      {"non-ASCII letter not folded", "NOLT.\xc3\x8aXE", "", 0, false},
      {"only on stderr", "", "Nolt.exe", 0, false},
      {"empty", "", "", 0, false},
  };
  for (const auto& c : cases) {
    FakeTools tools;
    tools.add("tasklist", c.out, c.status);
    tools.set_stderr("tasklist", c.err);
    EXPECT_EQ(engine::is_main_app_running(), c.expected) << c.name;
    auto runs = tools.runs();
    ASSERT_EQ(runs.size(), 1U) << c.name;
    EXPECT_EQ(runs[0].program, "tasklist");
    EXPECT_EQ(runs[0].args, TASKLIST_ARGS);
    EXPECT_EQ(runs[0].in, "null");
    EXPECT_EQ(runs[0].out, "capture");
    EXPECT_EQ(runs[0].err, "capture");
  }
}

TEST(IsMainAppRunning, FalseWhenTasklistCannotStart) {
  FakeTools tools;
  EXPECT_FALSE(engine::is_main_app_running());
}

// The log of one kill_main_app call: tool runs and pauses in the order they happened.
std::vector<std::string> kill_and_log(FakeTools& tools) {
  engine::kill_main_app([&](std::chrono::milliseconds interval) {
    tools.note("pause " + std::to_string(interval.count()));
  });
  return tools.programs();
}

std::vector<std::string> checks_with_pauses(int pauses, bool final_check) {
  std::vector<std::string> log;
  for (int i = 0; i < pauses; ++i) {
    log.insert(log.end(), {"tasklist", "pause 200"});
  }
  if (final_check) log.emplace_back("tasklist");
  return log;
}

TEST(KillMainApp, RunsToolsAndPausesAsTheAppBehaves) {
  struct Case {
    const char* name;
    int listed_runs;  // how many tasklist runs still list the app; -1 for all of them
    int taskkill_status;
    std::vector<std::string> expected;
  };
  auto after_kill = [](std::vector<std::string> rest) {
    std::vector<std::string> log = {"tasklist", "taskkill"};
    log.insert(log.end(), rest.begin(), rest.end());
    return log;
  };
  const Case cases[] = {
      {"not running", 0, 0, {"tasklist"}},
      {"gone once taskkill exits", 1, 0, after_kill({"tasklist"})},
      {"taskkill fails, gone anyway", 1, 1, after_kill({"tasklist"})},
      {"gone after three checks", 3, 0, after_kill(checks_with_pauses(2, true))},
      {"cannot be ended", -1, 1, after_kill(checks_with_pauses(25, false))},
  };
  for (const auto& c : cases) {
    FakeTools tools;
    tools.add("tasklist", c.listed_runs < 0 ? RUNNING : NOT_RUNNING);
    for (int run = 1; run <= c.listed_runs; ++run)
      tools.set_output_for_run("tasklist", run, RUNNING);
    tools.add("taskkill", "SUCCESS", c.taskkill_status);
    EXPECT_EQ(kill_and_log(tools), c.expected) << c.name;
    for (const auto& run : tools.runs()) {
      if (run.program == "taskkill") {
        EXPECT_EQ(run.args, TASKKILL_ARGS);
        EXPECT_EQ(run.in, "inherit");
        EXPECT_EQ(run.out, "null");
        EXPECT_EQ(run.err, "null");
      } else if (run.program == "tasklist") {
        EXPECT_EQ(run.args, TASKLIST_ARGS);
      }
    }
  }
}

TEST(KillMainApp, CannotBeEndedMeans26ChecksOneKill25Pauses) {
  FakeTools tools;
  tools.add("tasklist", RUNNING);
  tools.add("taskkill");
  auto log = kill_and_log(tools);
  EXPECT_EQ(std::count(log.begin(), log.end(), "tasklist"), 26);
  EXPECT_EQ(std::count(log.begin(), log.end(), "taskkill"), 1);
  EXPECT_EQ(std::count(log.begin(), log.end(), "pause 200"), 25);
  ASSERT_FALSE(log.empty());
  EXPECT_EQ(log.back(), "pause 200");
}

TEST(KillMainApp, StartsNothingMoreWhenTasklistCannotStart) {
  FakeTools tools;
  tools.add("taskkill");
  EXPECT_EQ(kill_and_log(tools), std::vector<std::string>{});
}

// Against the real stand-ins: a process named Nolt.exe is found and ended.
TEST(WithStandins, FindsAndEndsARunningNolt) {
  test_support::StandinsOnPath standins(NOLT_STANDIN_DIR);
  std::filesystem::create_symlink("/bin/sleep", standins.temp / "Nolt.exe");
  test_support::ChildProcess nolt({(standins.temp / "Nolt.exe").string(), "60"});
  ASSERT_TRUE(test_support::eventually([] { return engine::is_main_app_running(); }));
  int pauses = 0;
  engine::kill_main_app([&](std::chrono::milliseconds) { ++pauses; });
  int status = nolt.wait();
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
  // Not asked of the whole machine afterwards: tests running beside this one start their own
  // short-lived "Nolt.exe", which tasklist finds by the same image name.
  EXPECT_LE(pauses, 1);
}

}  // namespace
