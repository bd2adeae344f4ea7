#include <system_error>

#include "engine/install_paths.hpp"
#include "engine/run.hpp"
#include "engine/shortcut.hpp"
#include "os/files.hpp"
#include "os/folders.hpp"

namespace engine {

void finish_install(std::string_view install_dir,
                    const std::expected<std::filesystem::path, std::string>& own_path) {
  const std::string target = os::join_path(install_dir, INSTALLED_COPY_NAME);
  if (own_path && !same_path(own_path->string(), target) &&
      file_extension(own_path->filename().string()) == std::string_view("exe")) {
    (void)os::copy_file_replace(*own_path, target);
  }
  std::error_code error;
  if (!std::filesystem::exists(std::filesystem::symlink_status(target, error))) return;
  create_desktop_shortcut(target);
  register_uninstall(target);
}

}  // namespace engine
