#include "engine/removal_reach.hpp"

#include <system_error>

#include "engine/install_paths.hpp"
#include "engine/run.hpp"
#include "os/error.hpp"
#include "os/path_text.hpp"

namespace engine {

std::expected<void, std::string> check_removal_reach(const std::filesystem::path& install_dir,
                                                     std::span<const ManifestFile> listed,
                                                     std::optional<std::size_t> limit) {
  if (!limit) return {};
  std::error_code error;
  // An empty folder is the current one, which absolute() refuses to name.
  const std::filesystem::path folder = install_dir.empty()
                                           ? std::filesystem::current_path(error)
                                           : std::filesystem::absolute(install_dir, error);
  if (error) return std::unexpected(os::system_error_text(error.value()));
  // Only the longest path counts; nothing is kept per file.
  std::filesystem::path longest;
  const auto consider = [&](std::filesystem::path path) {
    if (path.native().size() > longest.native().size()) longest = std::move(path);
  };
  consider(os::join_name(folder, INSTALLED_COPY_NAME));
  for (const ManifestFile& file : listed) {
    const auto local = local_path(folder, file.path);
    consider(temporary_path(local));
    consider(local);
  }
  if (longest.native().size() <= *limit) return {};
  return std::unexpected("the install folder is too deep for Nolt's files: \"" +
                         os::path_utf8(longest) + "\" would be " +
                         std::to_string(longest.native().size()) +
                         " characters long, and the uninstall can remove no path longer than " +
                         std::to_string(*limit) + "; choose a shorter folder");
}

}  // namespace engine
