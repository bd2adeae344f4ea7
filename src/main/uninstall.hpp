#pragma once
// The windowless "--uninstall" mode.
#include <string>
#include <string_view>

namespace shell {

// "timeout /t 1 /nobreak >nul & rd /s /q " and the folder in double quotes, its own quotes dropped.
std::string removal_line(std::string_view install_folder);

// A filesystem or drive root, the home folder, a known folder the program looks up, or a folder
// holding one of them: removing it would take the user's own data with it.
bool is_protected_folder(std::string_view install_folder);

// Stops Nolt, deletes the shortcut, the uninstall entry and the settings file, then hands the
// install folder's removal to cmd, delayed by a second. Every step is best-effort.
void run_uninstall();

}  // namespace shell
