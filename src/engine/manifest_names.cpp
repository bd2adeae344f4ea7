#include "engine/manifest_names.hpp"

#include <cstddef>
#include <map>
#include <string_view>
#include <vector>

#include "engine/install_paths.hpp"
#include "os/path_names.hpp"

namespace engine {
namespace {

// Bad data from the server, as the other manifest path errors.
constexpr std::string_view PREFIX = "version.json parse: ";

std::string in_quotes(std::string_view text) { return "\"" + std::string(text) + "\""; }

std::expected<void, std::string> check_names(std::string_view path,
                                             const std::vector<std::string_view>& names) {
  for (const std::string_view name : names) {
    if (auto usable = os::check_file_name(name); !usable) {
      return std::unexpected(std::string(PREFIX) + "the path " + in_quotes(path) +
                             " cannot be made: " + in_quotes(name) + " " + usable.error());
    }
  }
  const std::string temporary = temporary_file_name(names.back());
  if (auto usable = os::check_file_name(temporary); !usable) {
    return std::unexpected(std::string(PREFIX) + "the path " + in_quotes(path) +
                           " cannot be downloaded: its temporary name " + in_quotes(temporary) +
                           " " + usable.error());
  }
  return {};
}

}  // namespace

std::expected<void, std::string> check_manifest_names(const Manifest& manifest) {
  // Each path as the keys of its names, as this file system tells names apart; and where each
  // listed file and each folder on the way to one came from.
  std::map<std::vector<std::string>, std::size_t> files;
  std::map<std::vector<std::string>, std::size_t> folders;
  for (std::size_t i = 0; i < manifest.files.size(); ++i) {
    const std::string& path = manifest.files[i].path;
    std::vector<std::string_view> names = os::path_names(path);
    std::erase(names, std::string_view("."));
    if (names.empty()) continue;
    if (auto usable = check_names(path, names); !usable) return usable;

    std::vector<std::string> keys;
    for (const std::string_view name : names) {
      keys.push_back(os::path_name_key(os::stored_file_name(name)));
    }
    if (const auto same = files.find(keys); same != files.end()) {
      return std::unexpected(std::string(PREFIX) + "the paths " +
                             in_quotes(manifest.files[same->second].path) + " and " +
                             in_quotes(path) + " name the same file");
    }
    if (const auto folder = folders.find(keys); folder != folders.end()) {
      return std::unexpected(std::string(PREFIX) + "the path " + in_quotes(path) +
                             " is listed as a file and as the folder of " +
                             in_quotes(manifest.files[folder->second].path));
    }
    files.emplace(keys, i);
    while (keys.pop_back(), !keys.empty()) {
      if (const auto file = files.find(keys); file != files.end()) {
        return std::unexpected(std::string(PREFIX) + "the path " +
                               in_quotes(manifest.files[file->second].path) +
                               " is listed as a file and as the folder of " + in_quotes(path));
      }
      if (!folders.emplace(keys, i).second) break;  // the folders above it are in already
    }
  }
  return {};
}

}  // namespace engine
