#pragma once
// The host commands a page may call, and the check the host makes before each call.
// A host command's key is "<plugin>:<command>" (e.g. "window:start_dragging"); a key without ":"
// is one of the program's native commands.
#include <expected>
#include <string>
#include <string_view>
#include <vector>

namespace host {

// Where the calling page came from: served from the embedded assets, or any other origin.
enum class PageOrigin { local, remote };

struct GrantedCommand {
  std::string key;    // "<plugin>:<command>"
  bool local = true;  // the call must come from a page served from the embedded assets
  std::vector<std::string> windows;  // window-label patterns; "*" matches any label
};

struct PermissionList {
  std::vector<GrantedCommand> granted;
  std::vector<GrantedCommand> denied;  // checked first; empty in this program
};

// One plugin's catalogue: an "allow-<command>" and a "deny-<command>" permission per command, and
// its default set.
struct PluginPermissions {
  std::string plugin;
  std::vector<std::string> commands;
  std::vector<std::string> default_set;  // command names
};

struct PermissionManifests {
  std::vector<std::string> core_plugins;  // the plugins whose default sets "core:default" bundles
  std::vector<PluginPermissions> plugins;
};

const PluginPermissions* find_plugin(const PermissionManifests& manifests, std::string_view plugin);

// What a window may do, before resolution: permission identifiers such as "core:default",
// "dialog:default" or "core:window:allow-close".
struct Capability {
  std::string identifier;
  bool local = true;
  std::vector<std::string> windows;
  std::vector<std::string> permissions;
};

// The compiled-in catalogue and capability (config/*.json).
std::expected<PermissionManifests, std::string> parse_permission_manifests(std::string_view json);
std::expected<Capability, std::string> parse_capability(std::string_view json);
// Turns a capability's permission identifiers into one granted entry per command.
std::expected<PermissionList, std::string> resolve_permissions(const PermissionManifests& manifests,
                                                               const Capability& capability);

// Nothing when the call may run; otherwise the refusal text, which names the command.
std::expected<void, std::string> check_command(const PermissionList& list,
                                               std::string_view window_label, PageOrigin origin,
                                               std::string_view command_key);

}  // namespace host
