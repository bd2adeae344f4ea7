#pragma once
// The configuration compiled into the program and handed to the window host. Built once per
// windowed start on the context-creation thread, read-only afterwards.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/assets.hpp"
#include "host/permissions.hpp"
#include "host/semantic_version.hpp"
#include "host/window_icon.hpp"

namespace host {

struct Color {
  std::uint8_t red = 0;
  std::uint8_t green = 0;
  std::uint8_t blue = 0;
  std::uint8_t alpha = 255;
  bool operator==(const Color&) const = default;
};

// One window as the host creates it (config/window.json). Fields left unset keep host defaults.
struct WindowConfig {
  std::string label;
  std::string title;
  std::string url;     // served from the embedded assets
  double width = 800;  // logical pixels of page area
  double height = 600;
  bool center = false;
  bool resizable = true;
  bool decorations = true;
  std::optional<Color> background_color;
  bool create = true;
  bool visible = true;
  bool focus = true;
  bool focusable = true;
  bool closable = true;
  bool maximizable = true;
  bool minimizable = true;
  bool shadow = true;
  bool fullscreen = false;
  bool maximized = false;
  bool transparent = false;
  bool always_on_top = false;
  bool always_on_bottom = false;
  bool skip_taskbar = false;
  bool content_protected = false;
  bool visible_on_all_workspaces = false;
  bool drag_drop_enabled = true;
  std::optional<bool> devtools;
  std::optional<std::string> theme;
};

struct PackageInfo {
  std::string product_name;
  std::string version;
  SemanticVersion semantic_version;
  std::string authors;
  std::string description;
  std::string name;
};

struct HostSettings {
  bool global_bridge = true;                           // inject the bridge scripts into every page
  std::optional<std::string> content_security_policy;  // none: no header, page not rewritten
  bool freeze_prototype = false;
  bool isolated_bridge = false;
  bool user_file_protocol = false;  // the page can read nothing but the embedded assets
  bool tray_icon = false;
  bool own_menu = false;
  std::string plugin_config_json = "{}";
  // The web view's data lives in a folder of this name under local application data.
  std::string web_view_data_folder_name;
};

// The two page-bridge scripts (src/host/bridge/core.js, src/host/bridge/dialog.js), compiled in.
struct BridgeScripts {
  std::string_view core;    // defines window.noltBridge
  std::string_view dialog;  // adds noltBridge.dialog when the object exists
};

struct AppContext {
  std::string product_name;  // also the window title and the name the host reports
  std::string version;
  SemanticVersion semantic_version;
  std::string identifier;  // reverse-DNS, 21 characters
  PackageInfo package;
  std::vector<WindowConfig> windows;  // exactly one: "main"
  std::string frontend_folder;        // build-time only
  std::vector<std::string> bundle_icons;
  HostSettings settings;
  const EmbeddedAssets* assets = nullptr;
  std::optional<WindowIcon> default_window_icon;
  BridgeScripts bridge_scripts;
  PermissionManifests permission_manifests;
  PermissionList permissions;
};

// The stored page files of this program.
const EmbeddedAssets& embedded_assets();

// Builds the whole context. Broken compiled-in data ends the process; a missing icon only leaves
// the icon empty.
AppContext build_app_context(const EmbeddedAssets& assets);

// The body of the context-creation thread.
AppContext context_worker(const EmbeddedAssets& assets);

}  // namespace host
