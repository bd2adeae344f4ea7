#pragma once
// Known folders and the temp folder (Linux: the XDG mapping; Windows: the known folders).
#include <expected>
#include <filesystem>
#include <string>
#include <vector>

namespace os {

// Windows' Roaming application data: $XDG_CONFIG_HOME, else ~/.config.
std::expected<std::filesystem::path, std::string> roaming_app_data_dir();
// The Desktop: $XDG_DESKTOP_DIR, then user-dirs.dirs in the folder above, else ~/Desktop.
std::expected<std::filesystem::path, std::string> desktop_dir();
// Windows' local application data: $XDG_DATA_HOME, else ~/.local/share.
std::expected<std::filesystem::path, std::string> local_app_data_dir();
// The user's home folder ($HOME, else the password database).
std::expected<std::filesystem::path, std::string> home_dir();
// Every folder whose removal would take the user's or the system's own files with it: the home
// folder and the user's known folders (LocalLow, Favorites, Contacts, Links, Searches, OneDrive
// and the Start Menu among them); on Windows also the public profile and its Documents and
// Desktop, the shared Start Menu, ProgramData, both Program Files folders, the Windows folder and
// the system drive's root; on Linux the XDG base folders (cache and state too) and the user
// folders of user-dirs.dirs. Those that cannot be found are left out.
std::vector<std::filesystem::path> known_folders();
// Per-user temp folder: $XDG_RUNTIME_DIR, else $TMPDIR, else /tmp.
std::filesystem::path temp_dir();

}  // namespace os
