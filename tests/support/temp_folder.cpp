#include "tests/support/temp_folder.hpp"

#include <random>
#include <stdexcept>
#include <system_error>

#include "os/file_identity.hpp"
#include "os/path_text.hpp"
#include "os/self.hpp"

namespace test_support {

TempFolder::TempFolder() {
  const auto base = std::filesystem::temp_directory_path();
  std::random_device random;
  for (int attempt = 0; attempt < 100; ++attempt) {
    const auto candidate = base / os::utf8_path("nolt-test-" + std::to_string(os::current_pid()) +
                                                "-" + std::to_string(random()));
    std::error_code error;
    // False for a name already taken, whatever stands there: the next name is tried.
    if (!std::filesystem::create_directory(candidate, error)) continue;
    // Resolved, so tests may compare it with what the system reports (pwd, /proc, final paths).
    auto real = os::final_path(candidate);
    path_ = real ? *real : candidate;
    return;
  }
  throw std::runtime_error("cannot create a test folder");
}

TempFolder::~TempFolder() {
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

std::string TempFolder::text() const { return os::path_utf8(path_); }

}  // namespace test_support
