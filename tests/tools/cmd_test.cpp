// cmd stand-in: runs only the delayed folder removal, reading the line as cmd.exe does.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

#include "os/files.hpp"
#include "tests/support/scoped_env.hpp"
#include "tests/support/temp_folder.hpp"
#include "tests/tools/run_standin.hpp"

namespace {

namespace fs = std::filesystem;
using standin_test::run;

std::string removal_line(int seconds, const std::string& folder) {
  return "/D /V:OFF /C timeout /t " + std::to_string(seconds) + " /nobreak >nul & rd /s /q \"" +
         folder + "\"";
}

class Cmd : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* name : {"d", "a", "b", "other"}) {
      fs::create_directories(temp / name / "sub");
      ASSERT_TRUE(os::write_file(temp / name / "sub" / "f", "x"));
    }
    env.set("NOLT_D", (temp / "d").string());
    env.set("NOLT_OTHER", (temp / "other").string());
  }
  // Which of the prepared folders are still there.
  std::string left() const {
    std::string names;
    for (const char* name : {"d", "a", "b", "other"}) {
      if (fs::exists(temp / name)) names += std::string(name) + " ";
    }
    return names;
  }

  test_support::TempFolder temp;
  test_support::ScopedEnv env;
};

TEST_F(Cmd, RemovesTheNamedFolderAfterTheWait) {
  auto started = std::chrono::steady_clock::now();
  auto ran = run("cmd", {removal_line(1, (temp / "d").string())});
  auto waited = std::chrono::steady_clock::now() - started;
  EXPECT_EQ(ran.status.code, 0) << ran.err;
  EXPECT_GE(waited, std::chrono::milliseconds(950));
  EXPECT_EQ(left(), "a b other ");
}

// What the line names once cmd has expanded and split it: a variable's value is taken as it is,
// inside quotes nothing splits, outside them "&" does and "^" escapes.
TEST_F(Cmd, ReadsTheLineAsCmdExeDoes) {
  const std::string t = temp.path().string();
  env.set("NOLT_PERCENT", "%NOLT_OTHER%");
  env.set("nolt_lower", (temp / "b").string());
  env.set("NOLT_SPLIT", t + "/a\" & rd /s /q \"" + t + "/b");
  struct Case {
    std::string tail;
    int status;
    std::string left;
  };
  const Case cases[] = {
      {"/D /V:OFF /C timeout /t 0 /nobreak >nul & rd /s /q \"%NOLT_D%\"", 0, "a b other "},
      {"/d /v:off /c TIMEOUT /T 0 /NOBREAK>NUL&RMDIR /S /Q \"%NOLT_D%\"", 0, "a b other "},
      {"/D /V:OFF /C timeout /t 0 /nobreak >nul & rd /s /q \"%NOLT_LOWER%\"", 0, "d a other "},
      // An expanded value is not expanded again: this names a folder called "%NOLT_OTHER%".
      {"/D /V:OFF /C timeout /t 0 /nobreak >nul & rd /s /q \"%NOLT_PERCENT%\"", 2, "d a b other "},
      // An undefined variable stays as written.
      {removal_line(0, t + "/%NOLT_UNSET%"), 2, "d a b other "},
      {removal_line(0, t + "/%NOLT_UNSET%%NOLT_D%"), 2, "d a b other "},
      // Quotes from a value count like quotes of the line: here they split it.
      {"/D /V:OFF /C timeout /t 0 /nobreak >nul & rd /s /q \"%NOLT_SPLIT%\"", 1, "d a b other "},
      {removal_line(0, t + "/a & rd /s /q " + t + "/b"), 2, "d a b other "},
      {"/D /V:OFF /C timeout /t 0 /nobreak >nul & rd /s /q " + t + "/a ^& rd", 1, "d a b other "},
      {"/D /V:OFF /C timeout /t 0 /nobreak >nul & rd /s /q " + t + "/^d", 0, "a b other "},
      {"/D /V:OFF /C timeout /t 0 /nobreak >nul & rd /s /q " + t + "/a " + t + "/b", 1,
       "d a b other "},
      {"/D /V:OFF /C timeout /t 0 /nobreak >nul & rd /s /q \"" + t + "\\d\\\"", 0, "a b other "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tail);
    fs::create_directories(temp / "d");
    auto ran = run("cmd", {c.tail});
    EXPECT_EQ(ran.status.code, c.status) << ran.err;
    EXPECT_EQ(left(), c.left);
    for (const char* name : {"a", "b", "other"}) fs::create_directories(temp / name);
  }
}

TEST_F(Cmd, MissingFolderFails) {
  EXPECT_EQ(run("cmd", {removal_line(0, (temp / "missing").string())}).status.code, 2);
}

TEST_F(Cmd, OtherFormsAreRefusedAndRemoveNothing) {
  const std::string d = (temp / "d").string();
  const std::string rd = " & rd /s /q \"" + d + "\"";
  const std::vector<std::string> cases[] = {
      {},
      {"/D /V:OFF /C", "timeout /t 0 /nobreak >nul" + rd},
      // Only the program's switches, in its order: without /D an AutoRun command would run first.
      {"/C timeout /t 0 /nobreak >nul" + rd},
      {"/D /C timeout /t 0 /nobreak >nul" + rd},
      {"/V:OFF /D /C timeout /t 0 /nobreak >nul" + rd},
      {"/D /V:ON /C timeout /t 0 /nobreak >nul" + rd},
      {"/D /V:OFF /K timeout /t 0 /nobreak >nul" + rd},
      {"/D  /V:OFF /C timeout /t 0 /nobreak >nul" + rd},
      {removal_line(0, d), "extra"},
      {"/D /V:OFF /C rd /s /q \"" + d + "\""},
      {"/D /V:OFF /C timeout /t 0 /nobreak >nul & rd /s /q \"" + d + "\" & del x"},
      {"/D /V:OFF /C timeout /t 0 /nobreak >nul && rd /s /q \"" + d + "\""},
      {"/D /V:OFF /C timeout /t 0 /nobreak | rd /s /q \"" + d + "\""},
      {"/D /V:OFF /C timeout /t 0 /nobreak >>nul" + rd},
      {"/D /V:OFF /C timeout /t 0 /nobreak 2>nul" + rd},
      {"/D /V:OFF /C timeout /t 0 /nobreak >out" + rd},
      {"/D /V:OFF /C timeout /t 0 /nobreak" + rd},
      {"/D /V:OFF /C (timeout /t 0 /nobreak >nul)" + rd},
      {removal_line(0, temp.path().string() + "/\"d")},
      {"/D /V:OFF /C timeout /t x /nobreak >nul" + rd},
      {"/D /V:OFF /C timeout /t 0 /nobreak >nul & rd /s \"" + d + "\""},
      {"/D /V:OFF /C timeout /t 0 /nobreak >nul & rd /s /q \"%NOLT_D:~0%\""},
      {"/D /V:OFF /C timeout /t 0 /nobreak >nul & rd /s /q \"" + d + "\n\""},
      {"/D /V:OFF /C timeout /t 0 /nobreak >nul & rd /s /q \"" + d + "\" ^"},
      {removal_line(0, "")},
      {removal_line(0, "/")},
  };
  for (const auto& args : cases) {
    EXPECT_NE(run("cmd", args).status.code, 0) << testing::PrintToString(args);
  }
  EXPECT_EQ(left(), "d a b other ");
}

}  // namespace
