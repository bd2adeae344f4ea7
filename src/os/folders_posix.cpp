#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <optional>
#include <vector>

#include "os/folders.hpp"

namespace os {
namespace {

// XDG asks that relative values be ignored.
std::optional<std::filesystem::path> absolute_env(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr || value[0] != '/') return std::nullopt;
  return std::filesystem::path(value);
}

std::expected<std::filesystem::path, std::string> home_subfolder(const char* variable,
                                                                 const char* relative) {
  if (auto set = absolute_env(variable)) return *set;
  auto home = home_dir();
  if (!home) return std::unexpected(home.error());
  return *home / relative;
}

// The value of XDG_DESKTOP_DIR in user-dirs.dirs: "$HOME/..." or an absolute path in quotes.
std::optional<std::filesystem::path> desktop_from_user_dirs(const std::filesystem::path& file,
                                                            const std::filesystem::path& home) {
  std::ifstream in(file);
  std::string line;
  const std::string key = "XDG_DESKTOP_DIR=\"";
  while (std::getline(in, line)) {
    if (!line.starts_with(key) || line.size() < key.size() + 1 || line.back() != '"') continue;
    std::string value = line.substr(key.size(), line.size() - key.size() - 1);
    if (value == "$HOME") return home;
    if (value.starts_with("$HOME/")) return home / value.substr(6);
    if (value.starts_with("/")) return std::filesystem::path(value);
  }
  return std::nullopt;
}

}  // namespace

std::expected<std::filesystem::path, std::string> home_dir() {
  if (auto home = absolute_env("HOME")) return *home;
  long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
  passwd entry{};
  passwd* found = nullptr;
  if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 &&
      found != nullptr && found->pw_dir != nullptr && found->pw_dir[0] == '/') {
    return std::filesystem::path(found->pw_dir);
  }
  return std::unexpected("no home folder");
}

std::expected<std::filesystem::path, std::string> roaming_app_data_dir() {
  return home_subfolder("XDG_CONFIG_HOME", ".config");
}

std::expected<std::filesystem::path, std::string> local_app_data_dir() {
  return home_subfolder("XDG_DATA_HOME", ".local/share");
}

std::expected<std::filesystem::path, std::string> desktop_dir() {
  if (auto set = absolute_env("XDG_DESKTOP_DIR")) return *set;
  auto home = home_dir();
  if (!home) return std::unexpected(home.error());
  if (auto config = roaming_app_data_dir()) {
    if (auto listed = desktop_from_user_dirs(*config / "user-dirs.dirs", *home)) return *listed;
  }
  return *home / "Desktop";
}

std::filesystem::path temp_dir() {
  for (const char* name : {"XDG_RUNTIME_DIR", "TMPDIR"}) {
    if (auto set = absolute_env(name)) return *set;
  }
  return "/tmp";
}

std::string join_path(std::string_view folder, std::string_view name) {
  std::string joined(folder);
  if (!joined.empty() && joined.back() != '/') joined += '/';
  joined += name;
  return joined;
}

}  // namespace os
