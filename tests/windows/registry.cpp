#include "tests/windows/registry.hpp"

#include <sstream>
#include <vector>

#include "os/process.hpp"
#include "os/system_tool.hpp"

namespace win_test {
namespace {

os::CapturedRun reg(std::vector<std::string> args) {
  os::Launch launch;
  launch.program = os::system_tool_program(os::SystemTool::reg).value();
  launch.args = std::move(args);
  launch.in = os::Stream::null_device;
  launch.out = os::Stream::capture;
  launch.err = os::Stream::capture;
  auto run = os::run_and_wait(launch);
  if (!run) return os::CapturedRun{{-1, false}, "", run.error()};
  return *run;
}

}  // namespace

std::optional<std::string> reg_value(const std::string& key, const std::string& name) {
  const auto run = reg({"query", key, "/v", name});
  if (run.status.code != 0) return std::nullopt;
  // "    <name>    REG_SZ    <data>"
  const std::string head = "    " + name + "    REG_SZ    ";
  std::istringstream lines(run.out);
  std::string line;
  while (std::getline(lines, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.starts_with(head)) return line.substr(head.size());
  }
  return std::nullopt;
}

bool reg_key_exists(const std::string& key) { return reg({"query", key}).status.code == 0; }

bool reg_set(const std::string& key, const std::string& name, const std::string& data) {
  return reg({"add", key, "/v", name, "/t", "REG_SZ", "/d", data, "/f"}).status.code == 0;
}

void reg_delete(const std::string& key) { (void)reg({"delete", key, "/f"}); }

}  // namespace win_test
