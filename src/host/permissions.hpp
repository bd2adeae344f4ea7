#pragma once
// The host commands a page may call, and the check the host makes before each call.
// A host command's key is "<group>:<command>" (e.g. "window:start_dragging"); a key without ":"
// is one of the program's native commands.
#include <expected>
#include <string>
#include <string_view>
#include <vector>

namespace host {

// Where the calling page came from: served from the embedded assets, or any other origin.
enum class PageOrigin { local, remote };

struct GrantedCommand {
  std::string key;    // "<group>:<command>"
  bool local = true;  // the call must come from a page served from the embedded assets
  std::vector<std::string> windows;  // window-label patterns; "*" matches any label
};

struct PermissionList {
  std::vector<GrantedCommand> granted;
  std::vector<GrantedCommand> denied;  // checked first; empty in this program
};

// One group of host commands in the catalogue (config/permissions.json): every command it has,
// and its standard set, the commands a grant of the set gives.
struct CommandGroup {
  std::string name;
  std::vector<std::string> commands;
  std::vector<std::string> standard_set;
};

struct PermissionManifests {
  std::vector<std::string> built_in_groups;  // the groups whose sets BUILT_IN_SETS grants
  std::vector<CommandGroup> groups;
};

// In a grant's standard sets: the standard sets of every built-in group.
inline constexpr std::string_view BUILT_IN_SETS = "built-in";

const CommandGroup* find_group(const PermissionManifests& manifests, std::string_view name);

// What the windows whose labels match one of the patterns may call, before resolution: whole
// standard sets by group name (or BUILT_IN_SETS), single commands by key, refused commands by key.
struct WindowGrants {
  bool local_pages_only = true;
  std::vector<std::string> windows;
  std::vector<std::string> standard_sets;
  std::vector<std::string> commands;
  std::vector<std::string> refused;
};

// The compiled-in catalogue and the grants under its "grants" key (config/permissions.json).
std::expected<PermissionManifests, std::string> parse_permission_manifests(std::string_view json);
std::expected<WindowGrants, std::string> parse_window_grants(std::string_view json);
// Turns the grants into one granted (or refused) entry per command.
std::expected<PermissionList, std::string> resolve_permissions(const PermissionManifests& manifests,
                                                               const WindowGrants& grants);

// Nothing when the call may run; otherwise the refusal text, which names the command.
std::expected<void, std::string> check_command(const PermissionList& list,
                                               std::string_view window_label, PageOrigin origin,
                                               std::string_view command_key);

}  // namespace host
