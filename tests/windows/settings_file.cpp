#include "tests/windows/settings_file.hpp"

#include <gtest/gtest.h>

#include "main/settings.hpp"
#include "os/files.hpp"
#include "tests/windows/win_support.hpp"

namespace win_test {

void store_install_dir(const std::string& folder) {
  const auto config = shell::config_path();
  ASSERT_TRUE(os::create_folders(config.parent_path()));
  ASSERT_TRUE(os::write_file(config, "{\n  \"installDir\": \"" + json_text(folder) + "\"\n}"));
}

}  // namespace win_test
