#pragma once
// A probe program run to its end, natively or under Wine, with its standard output read line by
// line as it comes and its standard input open for commands.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace wine_test {

struct ProbeOutput {
  int exit_code = -1;  // -1 when the probe did not exit normally
  std::string text;    // all of standard output
};

class ProbeProcess {
 public:
  // argv[0] is the program; one ending in ".exe" runs under Wine.
  explicit ProbeProcess(std::vector<std::string> argv);
  ProbeProcess(const ProbeProcess&) = delete;
  ProbeProcess& operator=(const ProbeProcess&) = delete;
  ~ProbeProcess();

  // Runs the probe; on_line sees each output line (without its line feed) and may send().
  ProbeOutput run(const std::function<void(const std::string& line)>& on_line = {});
  // Writes to the probe's standard input.
  void send(std::string_view text);

 private:
  std::vector<std::string> argv_;
  bool windows_ = false;
  int input_ = -1;
};

// The Linux path as the Windows program sees it through Wine's Z: drive.
std::string windows_path(const std::string& linux_path);

}  // namespace wine_test
