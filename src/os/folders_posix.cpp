#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <optional>
#include <string_view>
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

bool is_blank(char c) { return c == ' ' || c == '\t'; }

std::string_view without_blanks(std::string_view text) {
  while (!text.empty() && is_blank(text.front())) text.remove_prefix(1);
  return text;
}

// One line as GLib and xdg-user-dirs read it: blanks before the name and around "=", the value
// up to the last double quote (so a CR of a DOS line end after it is no part of it), "$HOME",
// "$HOME/..." or an absolute path, a trailing "/" dropped.
std::optional<std::filesystem::path> user_dir_line(std::string_view line, std::string_view key,
                                                   const std::filesystem::path& home) {
  line = without_blanks(line);
  const std::string name = "XDG_" + std::string(key) + "_DIR";
  if (!line.starts_with(name)) return std::nullopt;
  line = without_blanks(line.substr(name.size()));
  if (!line.starts_with('=')) return std::nullopt;
  line = without_blanks(line.substr(1));
  if (!line.starts_with('"')) return std::nullopt;
  line.remove_prefix(1);
  const auto close = line.rfind('"');
  if (close == std::string_view::npos) return std::nullopt;
  std::string_view value = line.substr(0, close);
  while (value.size() > 1 && value.back() == '/') value.remove_suffix(1);
  if (value == "$HOME") return home;
  if (value.starts_with("$HOME/")) return home / value.substr(6);
  if (value.starts_with('/')) return std::filesystem::path(value);
  return std::nullopt;
}

// Every value of XDG_<key>_DIR among those lines, in their order; the last one is the folder.
std::vector<std::filesystem::path> listed_user_dirs(const std::vector<std::string>& lines,
                                                    std::string_view key,
                                                    const std::filesystem::path& home) {
  std::vector<std::filesystem::path> listed;
  for (const std::string& line : lines) {
    if (auto folder = user_dir_line(line, key, home)) listed.push_back(std::move(*folder));
  }
  return listed;
}

// An XDG user folder: $XDG_<key>_DIR, then the lines of user-dirs.dirs, else the home folder
// joined with its usual name. With every_reading, each folder a reader might take for it: the
// variable's and every value the lines give (GLib reads the file alone, and the last line).
std::expected<std::vector<std::filesystem::path>, std::string> user_dirs(
    const std::string& key, const char* usual_name, const std::vector<std::string>& lines,
    bool every_reading) {
  std::vector<std::filesystem::path> found;
  if (auto set = absolute_env(("XDG_" + key + "_DIR").c_str())) {
    found.push_back(*set);
    if (!every_reading) return found;
  }
  auto home = home_dir();
  if (!home) {
    if (!found.empty()) return found;
    return std::unexpected(home.error());
  }
  auto listed = listed_user_dirs(lines, key, *home);
  if (listed.empty()) listed.push_back(*home / usual_name);
  if (!every_reading) return std::vector<std::filesystem::path>{listed.back()};
  found.insert(found.end(), listed.begin(), listed.end());
  return found;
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
  auto desktop = user_dirs("DESKTOP", "Desktop", user_dirs_lines(), false);
  if (!desktop) return std::unexpected(desktop.error());
  return desktop->back();
}

std::vector<std::filesystem::path> known_folders() {
  std::vector<std::filesystem::path> folders;
  for (const auto& folder : {home_dir(), roaming_app_data_dir(), local_app_data_dir(),
                             home_subfolder("XDG_CACHE_HOME", ".cache"),
                             home_subfolder("XDG_STATE_HOME", ".local/state")}) {
    if (folder) folders.push_back(*folder);
  }
  const std::pair<const char*, const char*> user_folders[] = {
      {"DESKTOP", "Desktop"},     {"DOCUMENTS", "Documents"}, {"DOWNLOAD", "Downloads"},
      {"MUSIC", "Music"},         {"PICTURES", "Pictures"},   {"VIDEOS", "Videos"},
      {"TEMPLATES", "Templates"}, {"PUBLICSHARE", "Public"},
  };
  const std::vector<std::string> lines = user_dirs_lines();  // read once for all eight
  for (const auto& [key, usual_name] : user_folders) {
    // A value an earlier line gave may be the folder another reader took.
    if (auto listed = user_dirs(key, usual_name, lines, true)) {
      folders.insert(folders.end(), listed->begin(), listed->end());
    }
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
