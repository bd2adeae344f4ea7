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

std::string hyphenated(std::string text) {
  std::replace(text.begin(), text.end(), '_', '-');
  return text;
}

void add_unique(std::vector<GrantedCommand>& entries, const Capability& capability,
                std::string key) {
  bool present = std::any_of(entries.begin(), entries.end(),
                             [&](const GrantedCommand& entry) { return entry.key == key; });
  if (!present) entries.push_back({std::move(key), capability.local, capability.windows});
}

}  // namespace

std::expected<PermissionManifests, std::string> parse_permission_manifests(std::string_view text) {
  auto root = parse_object(text, "the permission catalogue");
  if (!root) return std::unexpected(root.error());
  PermissionManifests manifests;
  auto core = string_list(root->value("core", json()), "\"core\"");
  if (!core) return std::unexpected(core.error());
  manifests.core_plugins = std::move(*core);
  const json& plugins = root->value("plugins", json());
  if (!plugins.is_array()) return std::unexpected("\"plugins\" is not a list");
  for (const auto& item : plugins) {
    if (!item.is_object() || !item.contains("plugin") || !item["plugin"].is_string()) {
      return std::unexpected("a plugin entry has no name");
    }
    PluginPermissions plugin{item["plugin"].get<std::string>(), {}, {}};
    auto commands = string_list(item.value("commands", json()), plugin.plugin + " commands");
    if (!commands) return std::unexpected(commands.error());
    auto defaults = string_list(item.value("default", json()), plugin.plugin + " default set");
    if (!defaults) return std::unexpected(defaults.error());
    for (const auto& name : *defaults) {
      if (std::find(commands->begin(), commands->end(), name) == commands->end()) {
        return std::unexpected(plugin.plugin + " default set names an unknown command " + name);
      }
    }
    plugin.commands = std::move(*commands);
    plugin.default_set = std::move(*defaults);
    manifests.plugins.push_back(std::move(plugin));
  }
  for (const auto& name : manifests.core_plugins) {
    if (!find_plugin(manifests, name)) return std::unexpected("unknown core plugin " + name);
  }
  return manifests;
}

std::expected<Capability, std::string> parse_capability(std::string_view text) {
  auto root = parse_object(text, "the capability");
  if (!root) return std::unexpected(root.error());
  Capability capability;
  if (!root->contains("identifier") || !(*root)["identifier"].is_string()) {
    return std::unexpected("the capability has no identifier");
  }
  capability.identifier = (*root)["identifier"].get<std::string>();
  // Only pages served by the program itself are given commands.
  if (root->value("local", true) != true) return std::unexpected("only local capabilities");
  auto windows = string_list(root->value("windows", json()), "\"windows\"");
  if (!windows) return std::unexpected(windows.error());
  auto permissions = string_list(root->value("permissions", json()), "\"permissions\"");
  if (!permissions) return std::unexpected(permissions.error());
  capability.windows = std::move(*windows);
  capability.permissions = std::move(*permissions);
  return capability;
}

const PluginPermissions* find_plugin(const PermissionManifests& manifests,
                                     std::string_view plugin) {
  for (const auto& entry : manifests.plugins) {
    if (entry.plugin == plugin) return &entry;
  }
  return nullptr;
}

std::expected<PermissionList, std::string> resolve_permissions(const PermissionManifests& manifests,
                                                               const Capability& capability) {
  PermissionList list;
  auto grant_defaults = [&](const PluginPermissions& plugin) {
    for (const auto& command : plugin.default_set) {
      add_unique(list.granted, capability, plugin.plugin + ":" + command);
    }
  };
  for (const std::string& identifier : capability.permissions) {
    if (identifier == "core:default") {
      for (const auto& name : manifests.core_plugins) grant_defaults(*find_plugin(manifests, name));
      continue;
    }
    // "core:<plugin>:<permission>" for core plugins, "<plugin>:<permission>" for the others.
    std::string_view rest = identifier;
    bool core = rest.starts_with("core:");
    if (core) rest.remove_prefix(5);
    auto colon = rest.find(':');
    if (colon == std::string_view::npos) return std::unexpected("bad permission " + identifier);
    std::string_view plugin_name = rest.substr(0, colon);
    std::string_view permission = rest.substr(colon + 1);
    const PluginPermissions* plugin = find_plugin(manifests, plugin_name);
    bool is_core = plugin && std::find(manifests.core_plugins.begin(), manifests.core_plugins.end(),
                                       plugin_name) != manifests.core_plugins.end();
    if (!plugin || core != is_core) return std::unexpected("unknown permission " + identifier);
    if (permission == "default") {
      grant_defaults(*plugin);
      continue;
    }
    bool found = false;
    for (const auto& command : plugin->commands) {
      if (permission == "allow-" + hyphenated(command)) {
        add_unique(list.granted, capability, plugin->plugin + ":" + command);
        found = true;
      } else if (permission == "deny-" + hyphenated(command)) {
        add_unique(list.denied, capability, plugin->plugin + ":" + command);
        found = true;
      }
    }
    if (!found) return std::unexpected("unknown permission " + identifier);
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
  // A key without a plugin is one of the program's own commands, which every local page may call.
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
