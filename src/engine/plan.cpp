#include "engine/install_paths.hpp"
#include "engine/run.hpp"
#include "os/files.hpp"

namespace engine {

DownloadPlan plan_downloads(const Manifest& manifest, std::string_view install_dir) {
  DownloadPlan plan;
  for (const ManifestFile& file : manifest.files) {
    const auto info = os::file_info(local_path(install_dir, file.path));
    // A directory counts as present with length 0.
    const std::uint64_t length = info && !info->is_directory ? info->length : 0;
    if (!info || (file.size != 0 && length != file.size)) plan.emplace_back(file);
  }
  return plan;
}

std::expected<void, std::string> check_manifest_paths(const Manifest& manifest) {
  for (const ManifestFile& file : manifest.files) {
    if (!is_allowed_manifest_path(file.path)) {
      // Bad data from the server, so the page's "invalid server data" title fits.
      return std::unexpected("version.json parse: the path \"" + file.path +
                             "\" leaves the install folder");
    }
  }
  return {};
}

}  // namespace engine
