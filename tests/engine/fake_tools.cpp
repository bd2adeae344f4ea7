#include "tests/engine/fake_tools.hpp"

namespace engine_test {

FakeTools::FakeTools() {
  tools_.add("tasklist", "INFO: No tasks are running which match the specified criteria.\r\n");
  for (const char* tool : {"taskkill", "powershell", "reg"}) tools_.add(tool);
}

std::vector<std::string> FakeTools::calls() const {
  std::vector<std::string> lines;
  for (const auto& run : tools_.runs()) {
    std::string line = run.program;
    for (const auto& arg : run.args) line += "|" + arg;
    lines.push_back(line);
  }
  return lines;
}

std::vector<std::string> FakeTools::calls(const std::string& tool) const {
  std::vector<std::string> lines;
  for (auto& line : calls()) {
    if (line == tool || line.starts_with(tool + "|")) lines.push_back(line);
  }
  return lines;
}

}  // namespace engine_test
