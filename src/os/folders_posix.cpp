#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <optional>
#include <utility>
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

// The lines of user-dirs.dirs in the Roaming folder; none when it cannot be read.
std::vector<std::string> user_dirs_lines() {
  std::vector<std::string> lines;
  const auto config = roaming_app_data_dir();
  if (!config) return lines;
  std::ifstream in(*config / "user-dirs.dirs");
  for (std::string line; std::getline(in, line);) lines.push_back(std::move(line));
  return lines;
}

// The value of XDG_<key>_DIR among those lines: "$HOME/..." or an absolute path in quotes.
std::optional<std::filesystem::path> listed_user_dir(const std::vector<std::string>& lines,
                                                     const std::string& key,
                                                     const std::filesystem::path& home) {
  const std::string prefix = "XDG_" + key + "_DIR=\"";
  for (const std::string& line : lines) {
    if (!line.starts_with(prefix) || line.size() < prefix.size() + 1 || line.back() != '"') {
      continue;
    }
    std::string value = line.substr(prefix.size(), line.size() - prefix.size() - 1);
    if (value == "$HOME") return home;
    if (value.starts_with("$HOME/")) return home / value.substr(6);
    if (value.starts_with("/")) return std::filesystem::path(value);
  }
  return std::nullopt;
}

// An XDG user folder: $XDG_<key>_DIR, then the lines of user-dirs.dirs, else the home folder
// joined with its usual name.
std::expected<std::filesystem::path, std::string> user_dir(const std::string& key,
                                                           const char* usual_name,
                                                           const std::vector<std::string>& lines) {
  if (auto set = absolute_env(("XDG_" + key + "_DIR").c_str())) return *set;
  auto home = home_dir();
  if (!home) return std::unexpected(home.error());
  if (auto listed = listed_user_dir(lines, key, *home)) return *listed;
  return *home / usual_name;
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
  return user_dir("DESKTOP", "Desktop", user_dirs_lines());
}

std::vector<std::filesystem::path> known_folders() {
  std::vector<std::filesystem::path> folders;
  for (const auto& folder : {home_dir(), roaming_app_data_dir(), local_app_data_dir()}) {
    if (folder) folders.push_back(*folder);
  }
  const std::pair<const char*, const char*> user_folders[] = {
      {"DESKTOP", "Desktop"},     {"DOCUMENTS", "Documents"}, {"DOWNLOAD", "Downloads"},
      {"MUSIC", "Music"},         {"PICTURES", "Pictures"},   {"VIDEOS", "Videos"},
      {"TEMPLATES", "Templates"}, {"PUBLICSHARE", "Public"},
  };
  const std::vector<std::string> lines = user_dirs_lines();  // read once for all eight
  for (const auto& [key, usual_name] : user_folders) {
    if (auto folder = user_dir(key, usual_name, lines)) folders.push_back(*folder);
  }
  return folders;
}

std::filesystem::path temp_dir() {
  for (const char* name : {"XDG_RUNTIME_DIR", "TMPDIR"}) {
    if (auto set = absolute_env(name)) return *set;
  }
  return "/tmp";
}

}  // namespace os
