// nolt-bootstrapper.exe is a windowed (GUI-subsystem) program, and what it reports still reaches
// the standard streams that a parent hands over: the refusal line and the fatal report.
#include <gtest/gtest.h>
#include <windows.h>

#include <fstream>

#include "os/files.hpp"
#include "os/process.hpp"
#include "os/self.hpp"
#include "tests/windows/win_support.hpp"

namespace {

std::filesystem::path program() { return win_test::own_folder() / L"nolt-bootstrapper.exe"; }

// The subsystem field of the program file's PE header, as the loader reads it.
WORD subsystem_of(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  IMAGE_DOS_HEADER dos{};
  file.read(reinterpret_cast<char*>(&dos), sizeof dos);
  if (!file || dos.e_magic != IMAGE_DOS_SIGNATURE) return 0;
  IMAGE_NT_HEADERS64 nt{};
  file.seekg(dos.e_lfanew);
  file.read(reinterpret_cast<char*>(&nt), sizeof nt);
  if (!file || nt.Signature != IMAGE_NT_SIGNATURE) return 0;
  return nt.OptionalHeader.Subsystem;
}

// Starts the program with its temporary folder (and so its lock) in temp, its standard output
// and error captured through pipes.
os::CapturedRun start(const test_support::TempFolder& temp, std::vector<std::string> args,
                      os::Stream err = os::Stream::capture) {
  os::Launch launch;
  launch.program = win_test::utf8(program());
  launch.args = std::move(args);
  launch.in = os::Stream::null_device;
  launch.out = os::Stream::capture;
  launch.err = err;
  launch.extra_env = {{"TMP", temp.text()}, {"TEMP", temp.text()}};
  auto run = os::run_and_wait(launch);
  if (run) return *run;
  ADD_FAILURE() << "cannot start the program: " << run.error();
  os::CapturedRun none;
  none.status.code = -1;
  return none;
}

TEST(WindowedProgram, IsLinkedForTheWindowsGui) {
  EXPECT_EQ(subsystem_of(program()), IMAGE_SUBSYSTEM_WINDOWS_GUI);
}

TEST(WindowedProgram, ARefusedStartWritesTheRefusalLineToTheStandardErrorItIsHanded) {
  test_support::TempFolder temp;
  // The holder is this test program, alive: the start is refused.
  ASSERT_TRUE(
      os::write_file(temp / L"nolt-bootstrapper.lock", std::to_string(os::current_pid()) + "\n"));
  const auto refused = start(temp, {});
  EXPECT_EQ(refused.status.code, 0);
  EXPECT_EQ(refused.err, "Nolt Bootstrapper zaten acik\n");
  EXPECT_EQ(refused.out, "");
  // With nowhere to write the line, the refusal stands all the same.
  EXPECT_EQ(start(temp, {}, os::Stream::null_device).status.code, 0);
}

TEST(WindowedProgram, AFailedWindowedStartReportsOnTheStandardErrorItIsHanded) {
  // This build has no window host: a windowed start, with or without "--check", ends fatally.
  for (const auto& args : {std::vector<std::string>{}, std::vector<std::string>{"--check"}}) {
    SCOPED_TRACE(args.empty() ? "no arguments" : args[0]);
    test_support::TempFolder temp;
    const auto failed = start(temp, args);
    EXPECT_NE(failed.status.code, 0);
    // The runtime may add its own line after the report.
    EXPECT_TRUE(failed.err.starts_with(
        "the window application could not be started: this build has no WebView2 window host\n"))
        << failed.err;
    // Nothing is cleaned up after a fatal error: the lock stays for the next start.
    EXPECT_TRUE(std::filesystem::exists(temp / L"nolt-bootstrapper.lock"));
  }
}

}  // namespace
