#include <string>
#include <system_error>

#include "engine/install_paths.hpp"
#include "engine/run.hpp"
#include "engine/shortcut.hpp"
#include "os/files.hpp"
#include "os/folders.hpp"
#include "os/path_text.hpp"
#include "os/self.hpp"

namespace engine {
namespace {

// The copy is made beside the target and renamed over it only when whole, so a full disk or a
// crash leaves the earlier copy, or none, never a torn one. The temporary name is created
// exclusively: a file of that name already there is left alone and the copy simply fails.
void install_copy(const std::filesystem::path& own_path, const std::string& target) {
  const std::string temporary = target + "." + std::to_string(os::current_pid()) + ".tmp";
  if (!os::copy_to_new_file(own_path, os::utf8_path(temporary))) return;
  if (!os::rename_replace(os::utf8_path(temporary), os::utf8_path(target))) {
    (void)os::delete_file(os::utf8_path(temporary));
  }
}

}  // namespace

void finish_install(std::string_view install_dir,
                    const std::expected<std::filesystem::path, std::string>& own_path) {
  const std::string target = os::join_path(install_dir, INSTALLED_COPY_NAME);
  if (own_path && !same_path(own_path->string(), target) &&
      file_extension(own_path->filename().string()) == std::string_view("exe")) {
    install_copy(*own_path, target);
  }
  std::error_code error;
  if (!std::filesystem::exists(std::filesystem::symlink_status(os::utf8_path(target), error))) {
    return;
  }
  create_desktop_shortcut(os::utf8_path(target));
  register_uninstall(os::utf8_path(target));
}

}  // namespace engine
