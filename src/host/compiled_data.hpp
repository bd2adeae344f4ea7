#pragma once
// Files compiled into the program by tools/embed (generated sources in the build folder).
#include <span>
#include <string_view>

namespace host {

std::span<const unsigned char> compiled_window_icon();           // icons/icon.ico
std::span<const unsigned char> compiled_core_bridge();           // src/host/bridge/core.js
std::span<const unsigned char> compiled_dialog_bridge();         // src/host/bridge/dialog.js
std::span<const unsigned char> compiled_program_config();        // config/program.json
std::span<const unsigned char> compiled_window_config();         // config/window.json
std::span<const unsigned char> compiled_permission_catalogue();  // config/permissions.json

inline std::string_view as_text(std::span<const unsigned char> bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

}  // namespace host
