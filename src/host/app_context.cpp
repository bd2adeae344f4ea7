#include "host/app_context.hpp"

#include <cstdio>
#include <cstdlib>
#include <nlohmann/json.hpp>

#include "host/compiled_data.hpp"
#include "os/ascii_text.hpp"
#include "os/fatal.hpp"

namespace host {
namespace {

using nlohmann::json;

// The compiled-in configuration is part of the program; if it is broken, nothing can run.
[[noreturn]] void broken(std::string_view what) {
  os::fatal_error("broken application context", what);
}

template <typename T>
T take(std::expected<T, std::string> value) {
  if (!value) broken(value.error());
  return std::move(*value);
}

json parse_config(std::span<const unsigned char> bytes, std::string_view name) {
  json value = json::parse(as_text(bytes), nullptr, false);
  if (value.is_discarded() || !value.is_object()) broken(std::string(name) + " is not JSON");
  return value;
}

// The value at a "/"-separated pointer, which must exist and have the wanted type.
template <typename T>
T required(const json& root, const char* pointer) {
  json::json_pointer at(pointer);
  if (!root.contains(at)) broken(std::string("missing ") + pointer);
  try {
    return root.at(at).get<T>();
  } catch (const json::exception&) {
    broken(std::string("wrong type at ") + pointer);
  }
}

std::optional<Color> parse_color(std::string_view text) {
  if (text.size() != 7 && text.size() != 9) return std::nullopt;
  if (text.front() != '#') return std::nullopt;
  auto channel = [&](std::size_t at) -> int {
    int value = 0;
    for (std::size_t i = at; i < at + 2; ++i) {
      const int digit = os::hex_digit_value(text[i]);
      if (digit < 0) return -1;
      value = value * 16 + digit;
    }
    return value;
  };
  int red = channel(1), green = channel(3), blue = channel(5);
  int alpha = text.size() == 9 ? channel(7) : 255;
  if (red < 0 || green < 0 || blue < 0 || alpha < 0) return std::nullopt;
  return Color{static_cast<std::uint8_t>(red), static_cast<std::uint8_t>(green),
               static_cast<std::uint8_t>(blue), static_cast<std::uint8_t>(alpha)};
}

WindowConfig window_record(const json& config) {
  WindowConfig window;
  window.label = required<std::string>(config, "/label");
  window.title = required<std::string>(config, "/title");
  window.url = required<std::string>(config, "/url");
  window.width = required<double>(config, "/width");
  window.height = required<double>(config, "/height");
  window.center = required<bool>(config, "/center");
  window.resizable = required<bool>(config, "/resizable");
  window.decorations = required<bool>(config, "/decorations");
  window.background_color = parse_color(required<std::string>(config, "/backgroundColor"));
  if (!window.background_color) broken("bad backgroundColor");
  window.create = required<bool>(config, "/create");
  window.visible = required<bool>(config, "/visible");
  window.focus = required<bool>(config, "/focus");
  window.focusable = required<bool>(config, "/focusable");
  window.closable = required<bool>(config, "/closable");
  window.maximizable = required<bool>(config, "/maximizable");
  window.minimizable = required<bool>(config, "/minimizable");
  window.shadow = required<bool>(config, "/shadow");
  window.fullscreen = required<bool>(config, "/fullscreen");
  window.maximized = required<bool>(config, "/maximized");
  window.transparent = required<bool>(config, "/transparent");
  window.always_on_top = required<bool>(config, "/alwaysOnTop");
  window.always_on_bottom = required<bool>(config, "/alwaysOnBottom");
  window.skip_taskbar = required<bool>(config, "/skipTaskbar");
  window.content_protected = required<bool>(config, "/contentProtected");
  window.visible_on_all_workspaces = required<bool>(config, "/visibleOnAllWorkspaces");
  window.drag_drop_enabled = required<bool>(config, "/dragDropEnabled");
  if (config.contains("devtools")) window.devtools = required<bool>(config, "/devtools");
  if (config.contains("theme")) window.theme = required<std::string>(config, "/theme");
  return window;
}

HostSettings host_settings(const json& program, std::string_view identifier) {
  HostSettings settings;
  settings.global_bridge = required<bool>(program, "/host/bridgeInEveryPage");
  if (!required<json>(program, "/host/contentPolicy").is_null()) {
    settings.content_security_policy = required<std::string>(program, "/host/contentPolicy");
  }
  settings.freeze_prototype = required<bool>(program, "/host/frozenPageObjects");
  settings.isolated_bridge = required<bool>(program, "/host/bridgeIsolated");
  settings.user_file_protocol = required<bool>(program, "/host/userFilesServed");
  settings.tray_icon = required<bool>(program, "/host/notificationAreaIcon");
  settings.own_menu = required<bool>(program, "/host/ownMenu");
  settings.plugin_config_json = required<json>(program, "/host/groupSettings").dump();
  settings.web_view_data_folder_name = std::string(identifier);
  return settings;
}

}  // namespace

AppContext build_app_context(const EmbeddedAssets& assets) {
  json program = parse_config(compiled_program_config(), "config/program.json");
  AppContext context;

  context.product_name = required<std::string>(program, "/name");
  context.version = required<std::string>(program, "/version");
  context.identifier = required<std::string>(program, "/applicationId");

  context.windows.push_back(
      window_record(parse_config(compiled_window_config(), "config/window.json")));

  context.frontend_folder = required<std::string>(program, "/pageFolder");
  context.bundle_icons = required<std::vector<std::string>>(program, "/iconFiles");
  context.settings = host_settings(program, context.identifier);

  context.assets = &assets;
  context.default_window_icon = load_default_window_icon();

  context.package.product_name = context.product_name;
  context.package.version = context.version;
  context.package.semantic_version = take(parse_semantic_version(context.version));
  context.semantic_version = context.package.semantic_version;
  context.package.authors = required<std::string>(program, "/package/authors");
  context.package.description = required<std::string>(program, "/package/description");
  context.package.name = required<std::string>(program, "/package/name");

  const std::string_view permissions = as_text(compiled_permission_catalogue());
  context.permission_manifests = take(parse_permission_manifests(permissions));
  context.permissions = take(
      resolve_permissions(context.permission_manifests, take(parse_window_grants(permissions))));

  context.bridge_scripts = {as_text(compiled_core_bridge()), as_text(compiled_dialog_bridge())};
  return context;
}

AppContext context_worker(const EmbeddedAssets& assets) { return build_app_context(assets); }

}  // namespace host
