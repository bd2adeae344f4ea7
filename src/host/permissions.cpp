#include "host/permissions.hpp"

#include <algorithm>
#include <nlohmann/json.hpp>

namespace host {
namespace {

using nlohmann::json;

std::expected<std::vector<std::string>, std::string> string_list(const json& value,
                                                                 std::string_view what) {
  if (!value.is_array()) return std::unexpected(std::string(what) + " is not a list");
  std::vector<std::string> out;
  for (const auto& item : value) {
    if (!item.is_string()) return std::unexpected(std::string(what) + " holds a non-text item");
    out.push_back(item.get<std::string>());
  }
  return out;
}

std::expected<json, std::string> parse_object(std::string_view text, std::string_view what) {
  json value = json::parse(text, nullptr, false);
  if (value.is_discarded() || !value.is_object()) {
    return std::unexpected(std::string(what) + " is not a JSON object");
  }
  return value;
}

// "*" matches any run of characters; everything else matches itself.
bool matches(std::string_view pattern, std::string_view text) {
  if (pattern.empty()) return text.empty();
  if (pattern.front() == '*') {
    for (std::size_t skip = 0; skip <= text.size(); ++skip) {
      if (matches(pattern.substr(1), text.substr(skip))) return true;
    }
    return false;
  }
  return !text.empty() && pattern.front() == text.front() &&
         matches(pattern.substr(1), text.substr(1));
}

bool applies(const GrantedCommand& entry, std::string_view window_label, PageOrigin origin,
             std::string_view key) {
  if (entry.key != key) return false;
  if (entry.local && origin != PageOrigin::local) return false;
  return std::any_of(entry.windows.begin(), entry.windows.end(),
                     [&](const std::string& pattern) { return matches(pattern, window_label); });
}

void add_unique(std::vector<GrantedCommand>& entries, const WindowGrants& grants, std::string key) {
  bool present = std::any_of(entries.begin(), entries.end(),
                             [&](const GrantedCommand& entry) { return entry.key == key; });
  if (!present) entries.push_back({std::move(key), grants.local_pages_only, grants.windows});
}

bool lists(const std::vector<std::string>& names, std::string_view name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

// "<group>:<command>" with both in the catalogue.
bool known_command(const PermissionManifests& manifests, std::string_view key) {
  const auto colon = key.find(':');
  if (colon == std::string_view::npos) return false;
  const CommandGroup* group = find_group(manifests, key.substr(0, colon));
  return group && lists(group->commands, key.substr(colon + 1));
}

}  // namespace

std::expected<PermissionManifests, std::string> parse_permission_manifests(std::string_view text) {
  auto root = parse_object(text, "the permission catalogue");
  if (!root) return std::unexpected(root.error());
  PermissionManifests manifests;
  auto built_in = string_list(root->value("builtInGroups", json()), "\"builtInGroups\"");
  if (!built_in) return std::unexpected(built_in.error());
  manifests.built_in_groups = std::move(*built_in);
  const json& groups = root->value("groups", json());
  if (!groups.is_array()) return std::unexpected("\"groups\" is not a list");
  for (const auto& item : groups) {
    if (!item.is_object() || !item.contains("group") || !item["group"].is_string()) {
      return std::unexpected("a group entry has no name");
    }
    CommandGroup group{item["group"].get<std::string>(), {}, {}};
    // The set of every built-in group goes by this name in a grant.
    if (group.name == BUILT_IN_SETS) return std::unexpected("a group is named " + group.name);
    auto commands = string_list(item.value("commands", json()), group.name + " commands");
    if (!commands) return std::unexpected(commands.error());
    auto standard = string_list(item.value("standardSet", json()), group.name + " standard set");
    if (!standard) return std::unexpected(standard.error());
    for (const auto& name : *standard) {
      if (!lists(*commands, name)) {
        return std::unexpected(group.name + " standard set names an unknown command " + name);
      }
    }
    group.commands = std::move(*commands);
    group.standard_set = std::move(*standard);
    manifests.groups.push_back(std::move(group));
  }
  for (const auto& name : manifests.built_in_groups) {
    if (!find_group(manifests, name)) return std::unexpected("unknown built-in group " + name);
  }
  return manifests;
}

std::expected<WindowGrants, std::string> parse_window_grants(std::string_view text) {
  auto root = parse_object(text, "the permission catalogue");
  if (!root) return std::unexpected(root.error());
  const json& section = root->value("grants", json());
  if (!section.is_object()) return std::unexpected("\"grants\" is not an object");
  WindowGrants grants;
  // Only pages served by the program itself are given commands.
  if (section.value("localPagesOnly", json()) != true) {
    return std::unexpected("grants must be for local pages only");
  }
  auto windows = string_list(section.value("windows", json()), "\"windows\"");
  if (!windows) return std::unexpected(windows.error());
  auto sets = string_list(section.value("standardSets", json()), "\"standardSets\"");
  if (!sets) return std::unexpected(sets.error());
  auto commands = string_list(section.value("commands", json()), "\"commands\"");
  if (!commands) return std::unexpected(commands.error());
  auto refused = string_list(section.value("refused", json()), "\"refused\"");
  if (!refused) return std::unexpected(refused.error());
  grants.windows = std::move(*windows);
  grants.standard_sets = std::move(*sets);
  grants.commands = std::move(*commands);
  grants.refused = std::move(*refused);
  return grants;
}

const CommandGroup* find_group(const PermissionManifests& manifests, std::string_view name) {
  for (const auto& entry : manifests.groups) {
    if (entry.name == name) return &entry;
  }
  return nullptr;
}

std::expected<PermissionList, std::string> resolve_permissions(const PermissionManifests& manifests,
                                                               const WindowGrants& grants) {
  PermissionList list;
  auto grant_set = [&](const CommandGroup& group) {
    for (const auto& command : group.standard_set) {
      add_unique(list.granted, grants, group.name + ":" + command);
    }
  };
  for (const std::string& name : grants.standard_sets) {
    if (name == BUILT_IN_SETS) {
      for (const auto& built_in : manifests.built_in_groups) {
        grant_set(*find_group(manifests, built_in));
      }
      continue;
    }
    const CommandGroup* group = find_group(manifests, name);
    if (!group) return std::unexpected("unknown command group " + name);
    grant_set(*group);
  }
  for (const std::string& key : grants.commands) {
    if (!known_command(manifests, key)) return std::unexpected("unknown command " + key);
    add_unique(list.granted, grants, key);
  }
  for (const std::string& key : grants.refused) {
    if (!known_command(manifests, key)) return std::unexpected("unknown command " + key);
    add_unique(list.denied, grants, key);
  }
  return list;
}

std::expected<void, std::string> check_command(const PermissionList& list,
                                               std::string_view window_label, PageOrigin origin,
                                               std::string_view command_key) {
  std::string name(command_key);
  if (origin != PageOrigin::local) {
    return std::unexpected(name + " not allowed: the calling page was not served by the program");
  }
  // A key without a group is one of the program's own commands, which every local page may call.
  if (command_key.find(':') == std::string_view::npos) return {};
  auto applying = [&](const GrantedCommand& entry) {
    return applies(entry, window_label, origin, command_key);
  };
  if (std::any_of(list.denied.begin(), list.denied.end(), applying)) {
    return std::unexpected(name + " not allowed: denied to window \"" + std::string(window_label) +
                           "\"");
  }
  if (std::any_of(list.granted.begin(), list.granted.end(), applying)) return {};
  return std::unexpected(name + " not allowed: no permission grants it to window \"" +
                         std::string(window_label) + "\"");
}

}  // namespace host
