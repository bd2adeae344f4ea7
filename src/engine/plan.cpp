#include "engine/install_paths.hpp"
#include "engine/manifest_names.hpp"
#include "engine/run.hpp"
#include "os/files.hpp"

namespace engine {
namespace {

// Control characters as \u escapes, so the text shows where they stand.
std::string escaped(std::string_view path) {
  static constexpr char HEX[] = "0123456789abcdef";
  std::string out;
  for (const char c : path) {
    const auto byte = static_cast<unsigned char>(c);
    if (os::is_control_character(c)) {
      out += "\\u00";
      out += HEX[byte >> 4];
      out += HEX[byte & 0xF];
    } else {
      out += c;
    }
  }
  return out;
}

}  // namespace

DownloadPlan plan_downloads(const Manifest& manifest, const std::filesystem::path& install_dir) {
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
  // Bad data from the server, so the page's "invalid server data" title fits.
  for (const ManifestFile& file : manifest.files) {
    if (has_control_character(file.path)) {
      return std::unexpected("version.json parse: the path \"" + escaped(file.path) +
                             "\" holds a control character");
    }
    if (!is_allowed_manifest_path(file.path)) {
      return std::unexpected("version.json parse: the path \"" + file.path +
                             "\" leaves the install folder");
    }
  }
  return check_manifest_names(manifest);
}

}  // namespace engine
