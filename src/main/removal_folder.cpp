#include "main/removal_folder.hpp"

#include <algorithm>
#include <filesystem>
#include <set>
#include <system_error>
#include <vector>

#include "os/ascii_text.hpp"
#include "os/environment.hpp"
#include "os/file_identity.hpp"
#include "os/folders.hpp"
#include "os/path_names.hpp"
#include "os/path_text.hpp"

namespace shell {
namespace {

namespace fs = std::filesystem;

using os::is_path_separator;
using os::starts_with_drive;

// "\\?\" and "\\.\", with either separator.
bool starts_with_device_prefix(std::string_view text) {
  return text.size() >= 4 && is_path_separator(text[0]) && is_path_separator(text[1]) &&
         (text[2] == '?' || text[2] == '.') && is_path_separator(text[3]);
}

bool starts_with_unc_word(std::string_view text) {
  return text.size() >= 4 && (text[0] == 'U' || text[0] == 'u') &&
         (text[1] == 'N' || text[1] == 'n') && (text[2] == 'C' || text[2] == 'c') &&
         is_path_separator(text[3]);
}

// Windows drops one final dot from any name, and every trailing dot and blank from the last name
// when no separator follows it.
std::string windows_trimmed(std::string_view name, bool last) {
  std::string out(name);
  if (out.ends_with('.') && !out.ends_with("..")) out.pop_back();
  if (last) {
    while (!out.empty() && (out.back() == '.' || out.back() == ' ')) out.pop_back();
  }
  return out;
}

// Absolute, links followed as far as the path exists, no trailing separator; empty when even
// the absolute form cannot be had.
fs::path resolved(const fs::path& path) {
  std::error_code error;
  const fs::path absolute = fs::absolute(path, error);
  if (error) return {};
  fs::path result = fs::weakly_canonical(absolute, error);
  if (error) result = absolute.lexically_normal();
  if (result.has_relative_path() && !result.has_filename()) result = result.parent_path();
  return result;
}

// The known folders in every form a removal could reach them by: as given and resolved, and by
// the identity of each existing one and of every folder on the way to it.
struct KeptFolders {
  std::vector<fs::path> paths;
  std::set<os::FileIdentity> identities;
};

void add_with_parents(std::set<os::FileIdentity>& identities, fs::path folder) {
  for (;;) {
    if (auto identity = os::file_identity(folder)) identities.insert(*identity);
    if (!folder.has_relative_path()) return;
    folder = folder.parent_path();
  }
}

KeptFolders kept_folders() {
  KeptFolders kept;
  for (const auto& known : os::known_folders()) {
    for (const fs::path& form : {resolved(known), known.lexically_normal()}) {
      if (!form.empty()) kept.paths.push_back(form);
    }
    add_with_parents(kept.identities, known);
    if (auto real = os::final_path(known)) add_with_parents(kept.identities, *real);
  }
  return kept;
}

bool is_or_holds_kept(const fs::path& folder, const KeptFolders& kept) {
  if (std::any_of(kept.paths.begin(), kept.paths.end(),
                  [&](const fs::path& known) { return os::path_leads_to(folder, known); })) {
    return true;
  }
  const auto identity = os::file_identity(folder);
  return identity && kept.identities.contains(*identity);
}

bool holds_wildcard(std::string_view folder) {
  if (folder.starts_with("\\\\?\\")) folder.remove_prefix(4);
  return folder.find_first_of("*?") != std::string_view::npos;
}

// The names cmd answers itself when the environment has none of its own.
constexpr std::string_view CMD_VARIABLES[] = {
    "CD",         "DATE",          "TIME",       "RANDOM",
    "ERRORLEVEL", "CMDEXTVERSION", "CMDCMDLINE", "HIGHESTNUMANODENUMBER",
    "__CD__",     "__APPDIR__"};

bool is_variable(std::string_view name, std::span<const std::string_view> extra_variables) {
  if (name.empty()) return false;
  const auto same = [&](std::string_view other) {
    return os::equal_ignoring_ascii_case(name, other);
  };
  return os::environment_variable(name).has_value() ||
         std::any_of(extra_variables.begin(), extra_variables.end(), same) ||
         std::any_of(std::begin(CMD_VARIABLES), std::end(CMD_VARIABLES), same);
}

// Every text between two neighbouring "%": cmd's scan may start a name at any of them.
bool encloses_variable(std::string_view folder, std::span<const std::string_view> extra_variables) {
  for (auto open = folder.find('%'); open != std::string_view::npos;) {
    const auto close = folder.find('%', open + 1);
    if (close == std::string_view::npos) return false;
    std::string_view name = folder.substr(open + 1, close - open - 1);
    name = name.substr(0, name.find(':'));  // %NAME:~0,2% and %NAME:a=b% read NAME
    if (is_variable(name, extra_variables)) return true;
    open = close;
  }
  return false;
}

}  // namespace

bool cmd_could_widen(std::string_view folder, std::span<const std::string_view> extra_variables) {
  return holds_wildcard(folder) || encloses_variable(folder, extra_variables);
}

std::string removal_folder(std::string_view install_folder) {
  std::string folder;
  for (const char c : install_folder) {
    if (c != '"') folder += c;
  }
  return folder;
}

std::optional<std::string> lexical_folder(std::string_view folder, bool windows_trim) {
  std::string prefix;  // a drive or a share
  bool rooted = false;
  bool share = false;
  std::string_view rest = folder;
  if (starts_with_device_prefix(rest)) {
    rest.remove_prefix(4);
    if (starts_with_unc_word(rest)) {
      rest.remove_prefix(3);
      share = true;
    } else if (!starts_with_drive(rest)) {
      return std::nullopt;  // a device or volume, not a folder
    }
  } else if (rest.size() >= 2 && is_path_separator(rest[0]) && is_path_separator(rest[1])) {
    share = true;
  }
  if (share) {
    // Server and share name together are the root of a share.
    std::string_view names_of_root[2];
    for (auto& name : names_of_root) {
      while (!rest.empty() && is_path_separator(rest.front())) rest.remove_prefix(1);
      std::size_t end = 0;
      while (end < rest.size() && !is_path_separator(rest[end])) ++end;
      name = rest.substr(0, end);
      rest.remove_prefix(end);
      if (name.empty()) return std::nullopt;
    }
    prefix = "//" + std::string(names_of_root[0]) + "/" + std::string(names_of_root[1]);
    rooted = true;
  } else if (starts_with_drive(rest)) {
    prefix = std::string(rest.substr(0, 2));
    rest.remove_prefix(2);
  }
  if (!rest.empty() && is_path_separator(rest.front())) rooted = true;

  const auto pieces = os::path_names(rest);
  const bool trailing_separator = !rest.empty() && is_path_separator(rest.back());
  std::vector<std::string> parts;
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    const std::string_view piece = pieces[i];
    if (piece == ".") continue;
    if (piece == "..") {
      if (!parts.empty() && parts.back() != "..") {
        parts.pop_back();
      } else if (!rooted) {
        parts.emplace_back("..");  // above the working folder
      }
      continue;
    }
    const bool last = i + 1 == pieces.size() && !trailing_separator;
    std::string name = windows_trim ? windows_trimmed(piece, last) : std::string(piece);
    if (!name.empty()) parts.push_back(std::move(name));
  }
  if (parts.empty()) return std::nullopt;

  std::string out = prefix;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i > 0 || rooted) out += '/';
    out += parts[i];
  }
  return out;
}

bool is_protected_folder(std::string_view folder) {
  if (os::has_control_character(folder)) return true;

  // Every reading of the text that Windows or this system might take; any protected one refuses.
  std::vector<fs::path> readings;
  for (const bool windows_trim : {false, true}) {
    const auto lexical = lexical_folder(folder, windows_trim);
    if (!lexical) return true;
    readings.push_back(resolved(os::utf8_path(*lexical)));
  }
  readings.push_back(resolved(os::utf8_path(folder)));
  if (std::any_of(readings.begin(), readings.end(), [](const fs::path& reading) {
        return reading.empty() || !reading.has_relative_path();
      })) {
    return true;
  }
  // The text itself too, as the interpreter will open it from the working folder.
  readings.push_back(os::utf8_path(folder));

  const KeptFolders kept = kept_folders();
  return std::any_of(readings.begin(), readings.end(),
                     [&](const fs::path& reading) { return is_or_holds_kept(reading, kept); });
}

}  // namespace shell
