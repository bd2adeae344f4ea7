#pragma once
// Child processes: arguments passed one by one, each standard stream chosen by the caller.
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace os {

// A captured standard input is an empty one; a detached start treats capture as the null device.
// console is for standard input alone: a console tool that reads its input as a console (timeout)
// gets this process's console input when it has one, else, on Windows, a hidden console of its
// own, which then takes its output too; elsewhere it is inherit.
enum class Stream { inherit, null_device, capture, console };

// One variable of a child's environment.
struct EnvVar {
  std::string name;
  std::string value;
};

struct Launch {
  // A bare name is looked up on this process's PATH (extra_env plays no part in the lookup), on
  // Windows after this program's own folder and the working folder, so the system's tools come
  // from os::system_tool_program; a name with a "/" (or on Windows a full path) is used as is.
  std::string program;
  std::vector<std::string> args;
  Stream in = Stream::inherit;
  Stream out = Stream::inherit;
  Stream err = Stream::inherit;
  std::optional<std::filesystem::path> working_dir;
  // Set in the child's environment only, on top of the inherited one; each replaces every
  // inherited variable whose name equals its own with ASCII case ignored, on every platform, as
  // Windows looks names up. This process's own environment is never changed.
  std::vector<EnvVar> extra_env = {};
};

struct ExitStatus {
  int code = 0;  // exit code, or 128 + signal number when killed by a signal
  bool signaled = false;
};

struct CapturedRun {
  ExitStatus status;
  std::string out;  // empty unless out was Stream::capture
  std::string err;  // empty unless err was Stream::capture
};

// Starts the process, reads every captured stream to its end (both at once, so neither side can
// block), and waits for the exit. A start failure gives the system error text.
std::expected<CapturedRun, std::string> run_and_wait(const Launch& request);

// Starts the process and does not wait for it; it leaves no zombie behind.
std::expected<void, std::string> start_detached(const Launch& request);

// Starts a program with a raw command-line tail, which reaches it as one argument; detached.
// extra_env as in Launch.
std::expected<void, std::string> start_detached_raw(const std::string& program,
                                                    const std::string& raw_tail,
                                                    Stream in = Stream::inherit,
                                                    Stream out = Stream::inherit,
                                                    Stream err = Stream::inherit,
                                                    const std::vector<EnvVar>& extra_env = {});

}  // namespace os
