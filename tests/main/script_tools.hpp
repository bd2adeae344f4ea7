#pragma once
// Shell-script tools with bodies of the test's own (the shared recording fakes print canned
// output only): each records its arguments, one call a line, as
// "name[arg1][arg2]...", into a shared log and then runs its own script body.
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace shell_test {

class ScriptTools {
 public:
  explicit ScriptTools(std::filesystem::path folder);

  // Writes bin/<name>; body runs after the call is logged ("$@" holds the arguments).
  void add(const std::string& name, const std::string& body = "exit 0");
  const std::filesystem::path& bin() const { return bin_; }
  // The logged calls so far.
  std::vector<std::string> calls() const;
  // Waits up to the timeout until a logged call starts with the prefix.
  bool wait_for_call(const std::string& prefix, std::chrono::milliseconds timeout) const;

 private:
  std::filesystem::path bin_;
  std::filesystem::path log_;
};

}  // namespace shell_test
