#include "tests/support/standins_on_path.hpp"

#include <cstdlib>

namespace test_support {

StandinsOnPath::StandinsOnPath(const std::string& standin_dir) {
  const char* path = std::getenv("PATH");
  env_.set("PATH", standin_dir + ":" + (path ? path : "/usr/bin:/bin"));
  env_.set("XDG_DATA_HOME", (temp / "data").string());
  env_.set("XDG_DESKTOP_DIR", desktop().string());
  std::filesystem::create_directory(desktop());
}

}  // namespace test_support
