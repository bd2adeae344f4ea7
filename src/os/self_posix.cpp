#include <unistd.h>

#include <system_error>

#include "os/error.hpp"
#include "os/self.hpp"

namespace os {

std::uint32_t current_pid() { return static_cast<std::uint32_t>(::getpid()); }

std::expected<std::filesystem::path, std::string> own_executable_path() {
  std::error_code error;
  auto path = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return std::unexpected(system_error_text(error.value()));
  return path;
}

std::vector<std::string> utf8_arguments(int argc, char** argv) { return {argv, argv + argc}; }

}  // namespace os
