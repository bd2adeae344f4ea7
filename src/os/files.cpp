// File operations built from the platform's own, the same on every platform.
#include "os/files.hpp"

namespace os {

std::expected<void, std::string> write_file(const std::filesystem::path& path,
                                            std::string_view bytes) {
  auto file = create_truncate(path);
  if (!file) return std::unexpected(file.error());
  if (auto written = file->write_all(bytes); !written) return written;
  return file->close();
}

}  // namespace os
