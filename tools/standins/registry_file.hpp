#pragma once
// The per-user registry of the reg stand-in, kept as a text file under local application data.
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace standins {

struct RegistryValue {
  std::string name;
  std::string type;
  std::string data;
};

struct RegistryKey {
  std::string path;  // e.g. HKEY_CURRENT_USER\Software\Nolt
  std::vector<RegistryValue> values;
};

using Registry = std::vector<RegistryKey>;

std::expected<std::filesystem::path, std::string> registry_file_path();
// A missing file is an empty registry.
std::expected<Registry, std::string> load_registry(const std::filesystem::path& file);
// Written to a temporary file first, so a failed write never leaves half a registry.
std::expected<void, std::string> save_registry(const std::filesystem::path& file,
                                               const Registry& registry);

// HKCU\... or HKEY_CURRENT_USER\... as HKEY_CURRENT_USER\...; other roots are refused.
std::expected<std::string, std::string> canonical_key(std::string_view key);
bool same_name(std::string_view a, std::string_view b);

}  // namespace standins
