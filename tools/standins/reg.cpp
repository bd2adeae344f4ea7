// reg for exactly: add KEY /f; add KEY /v NAME /t REG_SZ /d DATA /f; delete KEY /f; query KEY.
#include <algorithm>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "tools/standins/registry_file.hpp"

namespace {

using standins::Registry;
using standins::same_name;

constexpr const char* NOT_FOUND =
    "ERROR: The system was unable to find the specified registry key or value.\r\n";

struct Command {
  std::string verb;  // add, delete or query
  std::string key;
  bool has_value = false;
  std::string value_name;
  std::string data;
};

bool parse(const std::vector<std::string_view>& args, Command& command) {
  auto is = [&](std::size_t i, std::string_view word) { return same_name(args[i], word); };
  if (args.size() < 2) return false;
  command.verb = args[0];
  if (is(0, "add") && args.size() == 3 && is(2, "/f")) return true;
  if (is(0, "add") && args.size() == 9 && is(2, "/v") && is(4, "/t") && is(5, "REG_SZ") &&
      is(6, "/d") && is(8, "/f")) {
    command.has_value = true;
    command.value_name = args[3];
    command.data = args[7];
    return true;
  }
  if (is(0, "delete") && args.size() == 3 && is(2, "/f")) return true;
  return is(0, "query") && args.size() == 2;
}

bool is_within(std::string_view path, std::string_view key) {
  return same_name(path, key) ||
         (path.size() > key.size() && same_name(path.substr(0, key.size()), key) &&
          path[key.size()] == '\\');
}

standins::RegistryKey& ensure_key(Registry& registry, const std::string& key) {
  // Windows creates the missing parents along with a key.
  for (auto at = key.find('\\'); at != std::string::npos; at = key.find('\\', at + 1)) {
    ensure_key(registry, key.substr(0, at));
  }
  auto found = std::ranges::find_if(registry, [&](auto& k) { return same_name(k.path, key); });
  if (found != registry.end()) return *found;
  return registry.emplace_back(standins::RegistryKey{key, {}});
}

int add(Registry& registry, const Command& command) {
  auto& key = ensure_key(registry, command.key);
  if (command.has_value) {
    auto found = std::ranges::find_if(
        key.values, [&](auto& v) { return same_name(v.name, command.value_name); });
    if (found == key.values.end()) {
      key.values.push_back({command.value_name, "REG_SZ", command.data});
    } else {
      *found = {command.value_name, "REG_SZ", command.data};
    }
  }
  return 0;
}

int remove(Registry& registry, const Command& command) {
  auto removed = std::erase_if(registry, [&](auto& k) { return is_within(k.path, command.key); });
  if (removed == 0) {
    std::fputs(NOT_FOUND, stderr);
    return 1;
  }
  return 0;
}

int query(const Registry& registry, const Command& command) {
  auto found =
      std::ranges::find_if(registry, [&](auto& k) { return same_name(k.path, command.key); });
  if (found == registry.end()) {
    std::fputs(NOT_FOUND, stderr);
    return 1;
  }
  std::printf("\r\n%s\r\n", found->path.c_str());
  for (const auto& value : found->values) {
    std::printf("    %s    %s    %s\r\n", value.name.c_str(), value.type.c_str(),
                value.data.c_str());
  }
  std::printf("\r\n");
  for (const auto& key : registry) {
    if (key.path.size() > found->path.size() && is_within(key.path, found->path) &&
        key.path.find('\\', found->path.size() + 1) == std::string::npos) {
      std::printf("%s\r\n", key.path.c_str());
    }
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string_view> args(argv + 1, argv + argc);
  Command command;
  if (!parse(args, command)) {
    std::fputs(
        "ERROR: Invalid syntax. This stand-in takes only add KEY /f, "
        "add KEY /v NAME /t REG_SZ /d DATA /f, delete KEY /f and query KEY.\r\n",
        stderr);
    return 1;
  }
  auto key = standins::canonical_key(args[1]);
  if (!key) {
    std::fprintf(stderr, "%s\r\n", key.error().c_str());
    return 1;
  }
  command.key = *key;
  auto file = standins::registry_file_path();
  if (!file) {
    std::fprintf(stderr, "ERROR: %s\r\n", file.error().c_str());
    return 1;
  }
  auto registry = standins::load_registry(*file);
  if (!registry) {
    std::fprintf(stderr, "ERROR: %s\r\n", registry.error().c_str());
    return 1;
  }
  if (same_name(command.verb, "query")) return query(*registry, command);
  int status =
      same_name(command.verb, "add") ? add(*registry, command) : remove(*registry, command);
  if (status != 0) return status;
  if (auto saved = standins::save_registry(*file, *registry); !saved) {
    std::fprintf(stderr, "ERROR: %s\r\n", saved.error().c_str());
    return 1;
  }
  std::printf("The operation completed successfully.\r\n");
  return 0;
}
