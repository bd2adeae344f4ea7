// tasklist and taskkill stand-ins, run as the program runs them.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <filesystem>
#include <regex>

#include "os/files.hpp"
#include "tests/support/child_process.hpp"
#include "tests/support/temp_folder.hpp"
#include "tests/tools/run_standin.hpp"

namespace {

using standin_test::run;
using test_support::ChildProcess;

// Image names of their own, so that tests running at the same time never see each other's.
class ProcessTools : public ::testing::Test {
 protected:
  std::string linked(const std::string& image, const char* target) {
    auto link = temp / image;
    std::filesystem::create_symlink(target, link);
    return link.string();
  }
  test_support::TempFolder temp;
};

TEST_F(ProcessTools, TasklistFindsProcessByImageNameAndPidInWindowsFormat) {
  ChildProcess child({linked("nsListA.exe", "/bin/sleep"), "30"});
  const std::string pid = std::to_string(child.pid());
  ASSERT_TRUE(test_support::eventually([&] {
    return run("tasklist", {"/FI", "IMAGENAME eq nsListA.exe", "/NH"}).out.find(pid) !=
           std::string::npos;
  }));
  // Windows' columns: image 25 left, PID 8 right, session name 16 left, session 11 right, memory.
  const std::string gap(25 - 11 + 1 + 8 - pid.size(), ' ');
  const std::regex line("\r\nnsListA\\.exe" + gap + pid +
                        " Console {20}1 +[0-9]{1,3}(,[0-9]{3})* K\r\n");
  for (const auto& filter : {"IMAGENAME eq nsListA.exe", "IMAGENAME eq NSLISTA.EXE"}) {
    auto listed = run("tasklist", {"/FI", filter, "/NH"});
    EXPECT_EQ(listed.status.code, 0);
    EXPECT_TRUE(std::regex_match(listed.out, line)) << filter << ": [" << listed.out << "]";
  }
  auto by_pid = run("tasklist", {"/FI", "PID eq " + pid, "/NH"});
  EXPECT_TRUE(std::regex_match(by_pid.out, line)) << by_pid.out;
}

TEST_F(ProcessTools, TasklistSaysNoTasksWhenNothingMatches) {
  ChildProcess zombie({linked("nsZombie.exe", "/bin/true")});
  // An ended but unreaped process counts as gone, as on Windows.
  ASSERT_TRUE(
      test_support::eventually([&] { return test_support::process_state(zombie.pid()) == 'Z'; }));
  for (const auto& filter :
       {"IMAGENAME eq nsNone.exe", "IMAGENAME eq nsZombie.exe", "PID eq 4000000000"}) {
    auto listed = run("tasklist", {"/FI", filter, "/NH"});
    EXPECT_EQ(listed.status.code, 0) << filter;
    EXPECT_EQ(listed.out, "INFO: No tasks are running which match the specified criteria.\r\n")
        << filter;
  }
}

TEST_F(ProcessTools, TaskkillEndsMatchesWithTheirChildren) {
  auto child_pid_file = temp / "child";
  ChildProcess parent({linked("nsKillA.exe", "/bin/sh"), "-c",
                       "sleep 30 & echo $! > '" + child_pid_file.string() + ".t'; mv '" +
                           child_pid_file.string() + ".t' '" + child_pid_file.string() +
                           "'; wait"});
  ChildProcess bystander({linked("nsKeep.exe", "/bin/sleep"), "30"});
  ASSERT_TRUE(test_support::eventually([&] { return std::filesystem::exists(child_pid_file); }));
  pid_t grandchild = std::stoi(os::read_file(child_pid_file).value());

  auto killed = run("taskkill", {"/IM", "nsKillA.exe", "/T", "/F"});
  EXPECT_EQ(killed.status.code, 0) << killed.err;
  EXPECT_NE(killed.out.find("SUCCESS: The process with PID " + std::to_string(parent.pid())),
            std::string::npos);
  int status = parent.wait();
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
  EXPECT_TRUE(test_support::eventually([&] {
    char state = test_support::process_state(grandchild);
    return state == '\0' || state == 'Z';
  })) << "the child of the matched process still runs";
  EXPECT_EQ(test_support::process_state(bystander.pid()), 'S');

  auto again = run("taskkill", {"/IM", "nsKillA.exe", "/T", "/F"});
  EXPECT_EQ(again.status.code, 128);
  EXPECT_EQ(again.err, "ERROR: The process \"nsKillA.exe\" not found.\r\n");
}

TEST(ProcessToolForms, OtherFormsAreRefused) {
  const std::pair<const char*, std::vector<std::string>> cases[] = {
      {"tasklist", {}},
      {"tasklist", {"/FI", "IMAGENAME eq Nolt.exe"}},
      {"tasklist", {"/NH", "/FI", "IMAGENAME eq Nolt.exe"}},
      {"tasklist", {"/FI", "IMAGENAME ne Nolt.exe", "/NH"}},
      {"tasklist", {"/FI", "PID eq 12x", "/NH"}},
      {"tasklist", {"/FI", "PID eq ", "/NH"}},
      {"tasklist", {"/V"}},
      {"taskkill", {"/IM", "nsNone.exe"}},
      {"taskkill", {"/IM", "nsNone.exe", "/F", "/T"}},
      {"taskkill", {"/PID", "1", "/T", "/F"}},
      {"taskkill", {"/IM", "", "/T", "/F"}},
  };
  for (const auto& [tool, args] : cases) {
    auto refused = run(tool, args);
    EXPECT_NE(refused.status.code, 0) << tool << " " << testing::PrintToString(args);
    EXPECT_EQ(refused.out, "") << tool << " " << testing::PrintToString(args);
  }
}

}  // namespace
