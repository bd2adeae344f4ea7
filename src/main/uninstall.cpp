#include "main/uninstall.hpp"

#include <string>

#include "engine/main_app.hpp"
#include "engine/shortcut.hpp"
#include "main/install_folder.hpp"
#include "main/removal_folder.hpp"
#include "main/settings.hpp"
#include "os/files.hpp"
#include "os/process.hpp"

namespace shell {

std::string removal_line() {
  return "timeout /t 1 /nobreak >nul & rd /s /q \"%" + std::string(REMOVAL_VARIABLE) + "%\"";
}

void run_uninstall() {
  const std::string folder = removal_folder(install_folder_for_uninstall(load_config()));

  engine::kill_main_app();
  (void)os::delete_file(engine::desktop_shortcut_path());

  os::Launch reg;
  reg.program = "reg";
  reg.args = {"delete", std::string(engine::UNINSTALL_KEY), "/f"};
  reg.out = os::Stream::null_device;
  reg.err = os::Stream::null_device;
  (void)os::run_and_wait(reg);

  (void)os::delete_file(config_path());

  if (is_protected_folder(folder)) return;
  (void)os::start_detached_raw("cmd", "/C " + removal_line(), os::Stream::inherit,
                               os::Stream::null_device, os::Stream::null_device,
                               {{std::string(REMOVAL_VARIABLE), folder}});
}

}  // namespace shell
