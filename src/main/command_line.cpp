#include "main/command_line.hpp"

#include <algorithm>

namespace shell {

CommandLine parse_command_line(std::vector<std::string> args) {
  CommandLine line;
  line.uninstall = std::ranges::find(args, "--uninstall") != args.end();
  line.check = std::ranges::find(args, "--check") != args.end();
  line.args = std::move(args);
  return line;
}

}  // namespace shell
