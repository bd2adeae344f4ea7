#pragma once
// A child process whose id the test needs (to find or end it); killed and reaped at the end.
#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

namespace test_support {

class ChildProcess {
 public:
  // argv[0] is the program path; the child's output goes to the null device.
  explicit ChildProcess(const std::vector<std::string>& argv);
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;
  ~ChildProcess();

  pid_t pid() const { return pid_; }
  // Waits for the exit and gives the raw wait status; -1 once reaped or when waiting fails.
  int wait();

 private:
  pid_t pid_ = -1;
};

// The process's state letter from /proc ('R', 'S', 'Z' ...), or '\0' when it no longer exists.
char process_state(pid_t pid);

// Polls until condition holds, for up to timeout_ms.
bool eventually(const std::function<bool()>& condition, int timeout_ms = 5000);

}  // namespace test_support
