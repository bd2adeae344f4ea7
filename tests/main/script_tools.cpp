#include "script_tools.hpp"

#include <fstream>
#include <thread>

namespace shell_test {

ScriptTools::ScriptTools(std::filesystem::path folder)
    : bin_(folder / "bin"), log_(folder / "calls.log") {
  std::filesystem::create_directories(bin_);
}

void ScriptTools::add(const std::string& name, const std::string& body) {
  const auto path = bin_ / name;
  {
    std::ofstream out(path);
    out << "#!/bin/sh\n"
        << "{ printf '%s' '" << name << "'; for a in \"$@\"; do printf '[%s]' \"$a\"; done; "
        << "echo; } >> '" << log_.string() << "'\n"
        << body << "\n";
  }
  std::filesystem::permissions(path, std::filesystem::perms::owner_all);
}

std::vector<std::string> ScriptTools::calls() const {
  std::vector<std::string> lines;
  std::ifstream in(log_);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

bool ScriptTools::wait_for_call(const std::string& prefix,
                                std::chrono::milliseconds timeout) const {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  do {
    for (const auto& line : calls()) {
      if (line.starts_with(prefix)) return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  } while (std::chrono::steady_clock::now() < deadline);
  return false;
}

}  // namespace shell_test
