// Child processes through CreateProcessW: argument quoting read back by a real child, streams,
// exit codes and start failures.
#include <gtest/gtest.h>
#include <windows.h>

#include <sstream>

#include "os/process.hpp"
#include "tests/support/temp_folder.hpp"
#include "tests/windows/win_support.hpp"

namespace {

std::string from_hex(const std::string& hex) {
  std::string bytes;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
    bytes += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
  }
  return bytes;
}

struct Echoed {
  std::string folder;
  std::vector<std::string> args;
};

Echoed parse_echo(const std::string& out) {
  Echoed echoed;
  std::istringstream lines(out);
  std::string line;
  bool first = true;
  while (std::getline(lines, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (first) {
      echoed.folder = from_hex(line);
      first = false;
    } else {
      echoed.args.push_back(from_hex(line));
    }
  }
  return echoed;
}

std::string echo_program() { return win_test::utf8(win_test::own_folder() / L"args-echo.exe"); }

os::Launch capture_launch(std::string program, std::vector<std::string> args) {
  os::Launch launch;
  launch.program = std::move(program);
  launch.args = std::move(args);
  launch.in = os::Stream::null_device;
  launch.out = os::Stream::capture;
  launch.err = os::Stream::capture;
  return launch;
}

TEST(WindowsProcess, EveryArgumentReachesTheChildUnchanged) {
  const std::vector<std::string> cases = {
      "",
      "plain",
      "two words",
      "PID eq 123",
      "IMAGENAME eq Nolt.exe",
      "say \"hi\"",
      "\"C:\\Apps\\Nolt Bootstrapper.exe\" --uninstall",
      "back\\slash",
      "a\\\\\"b",
      "C:\\with space\\",
      "C:\\trailing\\",
      "tab\there",
      "\\\\server\\share\\\"",
      "T\xc3\xbcrk\xc3\xa7"
      "e \xe2\x80\x99",
  };
  auto run = os::run_and_wait(capture_launch(echo_program(), cases));
  ASSERT_TRUE(run) << run.error();
  EXPECT_EQ(parse_echo(run->out).args, cases);
  EXPECT_EQ(run->status.code, static_cast<int>(cases.size()));
  EXPECT_FALSE(run->status.signaled);
  EXPECT_EQ(run->err, "err\r\n");  // the child's C runtime writes text mode
}

TEST(WindowsProcess, ProgramPathWithSpacesAndAWorkingFolder) {
  test_support::TempFolder folder;
  const auto copy = folder / L"i\u00e7 klas\u00f6r\\args echo.exe";
  std::filesystem::create_directories(copy.parent_path());
  std::filesystem::copy_file(win_test::own_folder() / L"args-echo.exe", copy);
  auto launch = capture_launch(win_test::utf8(copy), {"x"});
  launch.working_dir = folder.path();
  auto run = os::run_and_wait(launch);
  ASSERT_TRUE(run) << run.error();
  const auto echoed = parse_echo(run->out);
  EXPECT_EQ(echoed.folder, folder.text());
  EXPECT_EQ(echoed.args, std::vector<std::string>{"x"});
}

TEST(WindowsProcess, UncapturedStreamsAreNotRead) {
  auto launch = capture_launch(echo_program(), {"a"});
  launch.out = os::Stream::null_device;
  auto run = os::run_and_wait(launch);
  ASSERT_TRUE(run) << run.error();
  EXPECT_EQ(run->out, "");
  EXPECT_EQ(run->err, "err\r\n");  // the child's C runtime writes text mode
  EXPECT_EQ(run->status.code, 1);
}

TEST(WindowsProcess, LargeOutputOnBothStreamsDoesNotBlock) {
  // Well over a pipe's buffer on each stream, written alternately (text mode: CR LF).
  auto run = os::run_and_wait(capture_launch(echo_program(), {"--flood"}));
  ASSERT_TRUE(run) << run.error();
  EXPECT_EQ(run->out.size(), 200u * 1001);
  EXPECT_EQ(run->err.size(), 200u * 1001);
  EXPECT_EQ(run->status.code, 0);
}

TEST(WindowsProcess, AMissingProgramIsAStartFailure) {
  auto run = os::run_and_wait(capture_launch("no-such-program-anywhere", {}));
  ASSERT_FALSE(run);
  EXPECT_TRUE(run.error().ends_with(" (os error 2)")) << run.error();
  auto detached = os::start_detached(capture_launch("no-such-program-anywhere", {}));
  ASSERT_FALSE(detached);
  EXPECT_TRUE(detached.error().ends_with(" (os error 2)")) << detached.error();
}

TEST(WindowsProcess, RawTailReachesCmdUnquoted) {
  test_support::TempFolder folder;
  const auto marker = folder / L"marker.txt";
  // The tail's own quotes and redirection are cmd's to read; nothing is added around it.
  ASSERT_TRUE(os::start_detached_raw("cmd", "/C echo raw> \"" + win_test::utf8(marker) + "\"",
                                     os::Stream::null_device, os::Stream::null_device,
                                     os::Stream::null_device));
  // Generous: a loaded machine may take long to start cmd under Wine.
  for (int i = 0; i < 300 && !std::filesystem::exists(marker); ++i) ::Sleep(100);
  ::Sleep(200);
  std::string text;
  if (std::filesystem::exists(marker)) {
    FILE* file = _wfopen(marker.c_str(), L"rb");
    ASSERT_NE(file, nullptr);
    char buffer[64] = {};
    text.assign(buffer, std::fread(buffer, 1, sizeof buffer, file));
    std::fclose(file);
  }
  EXPECT_EQ(text, "raw\r\n");
}

}  // namespace

namespace {

TEST(WindowsProcess, ExtraEnvironmentReplacesAVariableWhateverItsLetterCase) {
  ASSERT_TRUE(::SetEnvironmentVariableW(L"NOLT_WTEST_VALUE", L"inherited"));
  os::Launch launch;
  launch.program = "cmd";
  launch.args = {"/C", "echo [%NOLT_WTEST_VALUE%] [%NOLT_WTEST_OTHER%]"};
  launch.in = os::Stream::null_device;
  launch.out = os::Stream::capture;
  launch.extra_env = {{"nolt_wtest_value", "given value"}, {"NOLT_WTEST_OTHER", "second"}};
  auto run = os::run_and_wait(launch);
  ::SetEnvironmentVariableW(L"NOLT_WTEST_VALUE", nullptr);
  ASSERT_TRUE(run) << run.error();
  EXPECT_EQ(run->out, "[given value] [second]\r\n");

  launch.extra_env = {{"BAD=NAME", "x"}};
  auto refused = os::run_and_wait(launch);
  ASSERT_FALSE(refused);
  EXPECT_TRUE(refused.error().ends_with(" (os error 87)")) << refused.error();
}

}  // namespace

namespace {

// What standard input a detached console tool gets, as the probe in its place writes it.
std::string probed_input(os::Stream in) {
  test_support::TempFolder folder;
  const auto report = folder / L"input.txt";
  const std::string probe = win_test::utf8(win_test::own_folder() / L"stdin-probe.exe");
  if (!os::start_detached_raw(probe, "", in, os::Stream::null_device, os::Stream::null_device,
                              {{"NOLT_STDIN_PROBE_OUT", win_test::utf8(report)}})) {
    return "no start";
  }
  for (int i = 0; i < 300 && !std::filesystem::exists(report); ++i) ::Sleep(100);
  ::Sleep(200);
  FILE* file = _wfopen(report.c_str(), L"rb");
  if (file == nullptr) return "no report";
  char buffer[32] = {};
  std::string kind(buffer, std::fread(buffer, 1, sizeof buffer, file));
  std::fclose(file);
  return kind;
}

// The windowed program has no console and no standard input; timeout refuses any input but a
// console one and returns at once. With or without a console here, the tool gets one. The
// inherited input is printed beside it: Windows hands a tool none without a console here, and
// Wine gives it its new console's input all the same, so that one is shown, not asserted.
TEST(WindowsProcess, ADetachedConsoleToolGetsAConsoleInput) {
  const HANDLE saved[] = {::GetStdHandle(STD_INPUT_HANDLE), ::GetStdHandle(STD_OUTPUT_HANDLE),
                          ::GetStdHandle(STD_ERROR_HANDLE)};
  const auto restore = [&] {
    ::FreeConsole();
    ::SetStdHandle(STD_INPUT_HANDLE, saved[0]);
    ::SetStdHandle(STD_OUTPUT_HANDLE, saved[1]);
    ::SetStdHandle(STD_ERROR_HANDLE, saved[2]);
  };
  for (const bool parent_console : {false, true}) {
    std::string got[2];
    for (const os::Stream in : {os::Stream::console, os::Stream::inherit}) {
      ::FreeConsole();
      ::SetStdHandle(STD_INPUT_HANDLE, nullptr);
      if (parent_console && !::AllocConsole()) {
        restore();
        FAIL() << "no console for this process";
      }
      got[in == os::Stream::console ? 0 : 1] = probed_input(in);
      restore();
    }
    std::printf("parent %s console: the tool's standard input is %s (inherited: %s)\n",
                parent_console ? "with" : "without", got[0].c_str(), got[1].c_str());
    EXPECT_EQ(got[0], "console") << parent_console;
  }
}

}  // namespace
