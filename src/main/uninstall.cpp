#include "main/uninstall.hpp"

#include <string>
#include <utility>

#include "engine/main_app.hpp"
#include "engine/shortcut.hpp"
#include "main/install_folder.hpp"
#include "main/removal_folder.hpp"
#include "main/settings.hpp"
#include "os/files.hpp"
#include "os/process.hpp"
#include "os/system_tool.hpp"

namespace shell {

std::string removal_line() {
  return "timeout /t 1 /nobreak >nul & rd /s /q \"%" + std::string(REMOVAL_VARIABLE) + "%\"";
}

void run_uninstall() {
  const std::string folder = removal_folder(install_folder_for_uninstall(load_config()));

  engine::kill_main_app();
  (void)os::delete_file(engine::desktop_shortcut_path());

  if (auto program = os::system_tool_program(os::SystemTool::reg)) {
    os::Launch reg;
    reg.program = std::move(*program);
    reg.args = {"delete", std::string(engine::UNINSTALL_KEY), "/f"};
    reg.out = os::Stream::null_device;
    reg.err = os::Stream::null_device;
    (void)os::run_and_wait(reg);
  }

  (void)os::delete_file(config_path());

  // With this variable set, to any value, cmd looks for timeout on PATH alone, not first in the
  // working folder, where a planted timeout.exe would run (Wine's cmd looks there all the same).
  constexpr std::string_view NO_WORKING_FOLDER_SEARCH = "NoDefaultCurrentDirectoryInExePath";
  const std::string_view child_variables[] = {REMOVAL_VARIABLE, NO_WORKING_FOLDER_SEARCH};
  if (is_protected_folder(folder) || cmd_could_widen(folder, child_variables)) return;
  const auto cmd = os::system_tool_program(os::SystemTool::cmd);
  if (!cmd) return;
  // timeout needs a console input; the Stream::console start gives cmd one even when this
  // program has none, and its output stays out of sight.
  (void)os::start_detached_raw(
      *cmd, std::string(CMD_SWITCHES) + removal_line(), os::Stream::console,
      os::Stream::null_device, os::Stream::null_device,
      {{std::string(REMOVAL_VARIABLE), folder}, {std::string(NO_WORKING_FOLDER_SEARCH), "1"}});
}

}  // namespace shell
