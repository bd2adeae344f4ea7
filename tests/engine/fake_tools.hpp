#pragma once
// The tools a run starts (tasklist, taskkill, powershell, reg) as recording fakes, alone on PATH;
// tasklist reports no running Nolt. Calls read as "name|arg|arg...".
#include <string>
#include <vector>

#include "tests/support/fake_tools.hpp"

namespace engine_test {

class FakeTools {
 public:
  FakeTools();
  std::vector<std::string> calls() const;
  // Calls of one tool only.
  std::vector<std::string> calls(const std::string& tool) const;

 private:
  test_support::FakeTools tools_;
};

}  // namespace engine_test
