#pragma once
// The process's arguments, read once: a flag counts only as a whole, exact element.
#include <string>
#include <vector>

namespace shell {

struct CommandLine {
  bool uninstall = false;
  bool check = false;
  std::vector<std::string> args;  // as given, the program's path first
};

CommandLine parse_command_line(std::vector<std::string> args);

}  // namespace shell
