#include <string>
#include <system_error>

#include "engine/install_paths.hpp"
#include "engine/run.hpp"
#include "engine/shortcut.hpp"
#include "os/files.hpp"
#include "os/path_names.hpp"
#include "os/path_text.hpp"
#include "os/self.hpp"

namespace engine {
namespace {

// The copy is made beside the target and renamed over it only when whole, so a full disk or a
// crash leaves the earlier copy, or none, never a torn one. The temporary name is created
// exclusively: a file of that name already there is left alone and the copy simply fails.
void install_copy(const std::filesystem::path& own_path, const std::filesystem::path& target) {
  std::filesystem::path temporary = target;
  temporary += os::utf8_path("." + std::to_string(os::current_pid()) + ".tmp");
  if (!os::copy_to_new_file(own_path, temporary)) return;
  if (!os::rename_replace(temporary, target)) (void)os::delete_file(temporary);
}

}  // namespace

void finish_install(const std::filesystem::path& install_dir,
                    const std::expected<std::filesystem::path, std::string>& own_path) {
  const std::filesystem::path target = os::join_name(install_dir, INSTALLED_COPY_NAME);
  if (own_path && !os::same_path(*own_path, target) &&
      file_extension(os::path_utf8(own_path->filename())) == std::string_view("exe")) {
    install_copy(*own_path, target);
  }
  std::error_code error;
  if (!std::filesystem::exists(std::filesystem::symlink_status(target, error))) return;
  create_desktop_shortcut(target);
  register_uninstall(target);
}

}  // namespace engine
