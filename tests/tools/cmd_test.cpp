// cmd stand-in: runs only the delayed folder removal and expands nothing.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

#include "os/files.hpp"
#include "tests/support/temp_folder.hpp"
#include "tests/tools/run_standin.hpp"

namespace {

using standin_test::run;

std::string removal_line(int seconds, const std::string& folder) {
  return "/C timeout /t " + std::to_string(seconds) + " /nobreak >nul & rd /s /q \"" + folder +
         "\"";
}

class Cmd : public ::testing::Test {
 protected:
  test_support::TempFolder temp;
};

TEST_F(Cmd, RemovesTheNamedFolderAfterTheWaitWithoutExpansion) {
  // A folder named like a variable is removed as named; the variable's value is left alone.
  const auto folder = temp / "in %HOME% it's";
  std::filesystem::create_directories(folder / "sub");
  ASSERT_TRUE(os::write_file(folder / "sub" / "f", "x"));
  ASSERT_TRUE(os::write_file(temp / "keep", "x"));

  auto started = std::chrono::steady_clock::now();
  auto ran = run("cmd", {removal_line(1, folder.string())});
  auto waited = std::chrono::steady_clock::now() - started;
  EXPECT_EQ(ran.status.code, 0) << ran.err;
  EXPECT_GE(waited, std::chrono::milliseconds(950));
  EXPECT_FALSE(std::filesystem::exists(folder));
  EXPECT_TRUE(std::filesystem::exists(temp / "keep"));
}

TEST_F(Cmd, MissingFolderFails) {
  EXPECT_EQ(run("cmd", {removal_line(0, (temp / "missing").string())}).status.code, 2);
}

TEST_F(Cmd, OtherFormsAreRefusedAndRemoveNothing) {
  std::filesystem::create_directory(temp / "d");
  const std::string d = (temp / "d").string();
  const std::vector<std::string> cases[] = {
      {},
      {"/C", "timeout /t 0 /nobreak >nul & rd /s /q \"" + d + "\""},
      {removal_line(0, d), "extra"},
      {"/C rd /s /q \"" + d + "\""},
      {"/C timeout /t 0 /nobreak >nul & rd /s /q " + d},
      {"/C timeout /t 0 /nobreak >nul & rd /s /q \"" + d + "\" & del x"},
      {removal_line(0, temp.path().string() + "/\"d")},
      {"/C timeout /t x /nobreak >nul & rd /s /q \"" + d + "\""},
      {removal_line(0, "")},
      {removal_line(0, "/")},
  };
  for (const auto& args : cases) {
    EXPECT_NE(run("cmd", args).status.code, 0) << testing::PrintToString(args);
  }
  EXPECT_TRUE(std::filesystem::exists(temp / "d"));
}

}  // namespace
