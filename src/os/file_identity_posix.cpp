#include <sys/stat.h>

#include <cerrno>
#include <system_error>

#include "os/error.hpp"
#include "os/file_identity.hpp"

namespace os {

std::expected<FileIdentity, std::string> file_identity(const std::filesystem::path& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return std::unexpected(system_error_text(errno));
  return FileIdentity{static_cast<std::uint64_t>(info.st_dev),
                      static_cast<std::uint64_t>(info.st_ino)};
}

std::expected<std::filesystem::path, std::string> final_path(const std::filesystem::path& path) {
  std::error_code error;
  auto resolved = std::filesystem::canonical(path, error);
  if (error) return std::unexpected(system_error_text(error.value()));
  return resolved;
}

}  // namespace os
