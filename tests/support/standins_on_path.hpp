#pragma once
// Puts the built stand-ins of the Windows tools first on PATH, with a registry and a desktop of
// the test's own.
#include <filesystem>
#include <string>

#include "tests/support/scoped_env.hpp"
#include "tests/support/temp_folder.hpp"

namespace test_support {

class StandinsOnPath {
 public:
  explicit StandinsOnPath(const std::string& standin_dir);

  std::filesystem::path desktop() const { return temp / "desk"; }

  TempFolder temp;

 private:
  ScopedEnv env_;
};

}  // namespace test_support
