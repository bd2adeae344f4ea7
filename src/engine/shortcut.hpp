#pragma once
// The desktop shortcut "Nolt.lnk" and the per-user uninstall entry.
#include <filesystem>
#include <string_view>

namespace engine {

inline constexpr std::string_view UNINSTALL_KEY =
    "HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Nolt";

// "Nolt.lnk" in the Desktop known folder, or in "." when that cannot be found.
std::filesystem::path desktop_shortcut_path();
// Both best-effort: every failure is ignored.
void create_desktop_shortcut(const std::filesystem::path& installed_copy);
void register_uninstall(const std::filesystem::path& installed_copy);

}  // namespace engine
