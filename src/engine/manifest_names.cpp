#include "engine/manifest_names.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>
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
  // Each listed path and each folder on the way to one, as the keys of its names (as this file
  // system tells names apart) in one text, with the listed file it came from: a few dozen bytes
  // per file for the time of the check. Entries are ordered by a hash of their key first, so
  // that the sort compares numbers and compares texts only where two hashes meet. 32 bits reach
  // far beyond the text and the count of a version file of MAX_MANIFEST_BYTES.
  struct Entry {
    std::uint64_t hash = 0;
    std::uint32_t offset = 0;
    std::uint32_t size = 0;
    std::uint32_t index = 0;  // for a folder, the listed file it was first seen on the way to
    bool file = false;
  };
  constexpr std::uint64_t FNV_OFFSET = 14695981039346656037ull;
  constexpr std::uint64_t FNV_PRIME = 1099511628211ull;
  std::string text;
  std::vector<Entry> entries;
  entries.reserve(manifest.files.size() + 1);  // one each, and a folder where the folder changes
  std::vector<std::string_view> names;         // of one path, "." left out
  std::size_t previous_offset = 0;
  std::size_t previous_folders_size = 0;
  for (std::size_t i = 0; i < manifest.files.size(); ++i) {
    const std::string& path = manifest.files[i].path;
    os::path_names(path, names);
    std::erase(names, std::string_view("."));
    if (names.empty()) continue;
    if (auto usable = check_names(path, names); !usable) return usable;

    const std::size_t offset = text.size();
    for (const std::string_view name : names) {
      text += os::path_name_key(os::stored_file_name(name));
      text += '/';  // in no name, so a shared start that ends with it is a shared folder
    }
    const std::string_view key = std::string_view(text).substr(offset);
    const std::size_t last_folder_end = key.rfind('/', key.size() - 2);
    const std::size_t folders_size =
        last_folder_end == std::string_view::npos ? 0 : last_folder_end + 1;
    // The folders this path shares with the previous one are in already; listed files mostly
    // come folder by folder.
    const std::string_view previous =
        std::string_view(text).substr(previous_offset, previous_folders_size);
    std::size_t shared = 0;
    while (shared < folders_size && shared < previous.size() && key[shared] == previous[shared]) {
      ++shared;
    }
    std::uint64_t hash = FNV_OFFSET;
    for (std::size_t at = 0; at < key.size(); ++at) {
      hash = (hash ^ static_cast<unsigned char>(key[at])) * FNV_PRIME;
      const std::size_t end = at + 1;
      if (key[at] != '/' || (end != key.size() && end <= shared)) continue;
      entries.push_back({hash, static_cast<std::uint32_t>(offset), static_cast<std::uint32_t>(end),
                         static_cast<std::uint32_t>(i), end == key.size()});
    }
    previous_offset = offset;
    previous_folders_size = folders_size;
  }

  const auto key_of = [&](const Entry& entry) {
    return std::string_view(text).substr(entry.offset, entry.size);
  };
  std::sort(entries.begin(), entries.end(), [&](const Entry& a, const Entry& b) {
    if (a.hash != b.hash) return a.hash < b.hash;
    const std::string_view key_a = key_of(a), key_b = key_of(b);
    return key_a != key_b ? key_a < key_b : a.index < b.index;
  });
  // Of all the paths that clash, the one met first when the listing is read in its order.
  std::size_t met_at = manifest.files.size();
  std::string clash;
  for (auto group = entries.begin(); group != entries.end();) {
    const auto group_end = std::find_if(group, entries.end(), [&](const Entry& entry) {
      return entry.hash != group->hash || key_of(entry) != key_of(*group);
    });
    const Entry* first_file = nullptr;
    const Entry* second_file = nullptr;
    const Entry* folder = nullptr;  // each the earliest of its kind: the group is in list order
    for (auto entry = group; entry != group_end; ++entry) {
      const Entry*& slot = !entry->file ? folder : first_file == nullptr ? first_file : second_file;
      if (slot == nullptr) slot = &*entry;
    }
    if (second_file != nullptr && second_file->index < met_at) {
      met_at = second_file->index;
      clash = "the paths " + in_quotes(manifest.files[first_file->index].path) + " and " +
              in_quotes(manifest.files[second_file->index].path) + " name the same file";
    }
    if (first_file != nullptr && folder != nullptr &&
        std::max(first_file->index, folder->index) < met_at) {
      met_at = std::max(first_file->index, folder->index);
      clash = "the path " + in_quotes(manifest.files[first_file->index].path) +
              " is listed as a file and as the folder of " +
              in_quotes(manifest.files[folder->index].path);
    }
    group = group_end;
  }
  if (!clash.empty()) return std::unexpected(std::string(PREFIX) + clash);
  return {};
}

}  // namespace engine
