#pragma once
// The windowless "--uninstall" mode.
#include <string>
#include <string_view>

namespace shell {

// The variable of cmd's own environment that carries the folder to remove. cmd expands a
// variable once and does not read its value again, so nothing in the folder is expanded, and
// inside the line's quotes nothing in it splits the line.
inline constexpr std::string_view REMOVAL_VARIABLE = "NOLT_UNINSTALL_DIR";

// What comes before the removal line: /D so that no AutoRun command of the user's registry runs
// first, /V:OFF so that "!NAME!" is never expanded where the registry turns delayed expansion on.
inline constexpr std::string_view CMD_SWITCHES = "/D /V:OFF /C ";

// "timeout /t 1 /nobreak >nul & rd /s /q " and the variable's reference in double quotes.
std::string removal_line();

// Stops Nolt, deletes the shortcut, the uninstall entry and the settings file, then hands the
// install folder's removal to cmd, delayed by a second, unless that folder is protected. Every
// step is best-effort.
void run_uninstall();

}  // namespace shell
