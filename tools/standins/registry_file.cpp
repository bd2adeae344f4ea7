#include "tools/standins/registry_file.hpp"

#include <unistd.h>

#include <charconv>
#include <sstream>
#include <system_error>

#include "os/ascii_text.hpp"
#include "os/files.hpp"
#include "os/folders.hpp"
#include "os/path_text.hpp"

namespace standins {
namespace {

constexpr std::string_view ROOT = "HKEY_CURRENT_USER";

// Percent-encodes the characters that would break the line format.
std::string encode(std::string_view text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '%':
        out += "%25";
        break;
      case '\t':
        out += "%09";
        break;
      case '\n':
        out += "%0A";
        break;
      case '\r':
        out += "%0D";
        break;
      default:
        out += c;
    }
  }
  return out;
}

std::string decode(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    unsigned code = 0;
    if (text[i] == '%' && i + 2 < text.size() &&
        std::from_chars(text.data() + i + 1, text.data() + i + 3, code, 16).ptr ==
            text.data() + i + 3) {
      out += static_cast<char>(code);
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

std::vector<std::string_view> split_tabs(std::string_view line) {
  std::vector<std::string_view> fields;
  for (;;) {
    auto tab = line.find('\t');
    fields.push_back(line.substr(0, tab));
    if (tab == std::string_view::npos) return fields;
    line.remove_prefix(tab + 1);
  }
}

}  // namespace

bool same_name(std::string_view a, std::string_view b) {
  return os::equal_ignoring_ascii_case(a, b);
}

std::expected<std::filesystem::path, std::string> registry_file_path() {
  auto folder = os::local_app_data_dir();
  if (!folder) return std::unexpected(folder.error());
  return *folder / "nolt-standins" / "registry.txt";
}

std::expected<Registry, std::string> load_registry(const std::filesystem::path& file) {
  auto text = os::read_file(file);
  if (!text) {
    std::error_code ignored;
    if (!std::filesystem::exists(file, ignored)) return Registry{};
    return std::unexpected(text.error());
  }
  Registry registry;
  std::istringstream lines(*text);
  std::string line;
  while (std::getline(lines, line)) {
    auto fields = split_tabs(line);
    if (fields.size() == 2 && fields[0] == "key") {
      registry.push_back(RegistryKey{decode(fields[1]), {}});
    } else if (fields.size() == 4 && fields[0] == "value" && !registry.empty()) {
      registry.back().values.push_back(
          RegistryValue{decode(fields[1]), decode(fields[2]), decode(fields[3])});
    } else if (!line.empty()) {
      return std::unexpected("unreadable registry file " + os::path_utf8(file));
    }
  }
  return registry;
}

std::expected<void, std::string> save_registry(const std::filesystem::path& file,
                                               const Registry& registry) {
  std::string text;
  for (const auto& key : registry) {
    text += "key\t" + encode(key.path) + "\n";
    for (const auto& value : key.values) {
      text += "value\t" + encode(value.name) + "\t" + encode(value.type) + "\t" +
              encode(value.data) + "\n";
    }
  }
  if (auto made = os::create_folders(file.parent_path()); !made) return made;
  auto temporary = file;
  // Two reg runs at once must not share one temporary file.
  temporary += ".tmp." + std::to_string(::getpid());
  if (auto written = os::write_file(temporary, text); !written) return written;
  return os::rename_replace(temporary, file);
}

std::expected<std::string, std::string> canonical_key(std::string_view key) {
  while (key.ends_with('\\')) key.remove_suffix(1);
  for (std::string_view root : {std::string_view("HKCU"), ROOT}) {
    if (key.size() > root.size() + 1 && same_name(key.substr(0, root.size()), root) &&
        key[root.size()] == '\\') {
      return std::string(ROOT) + std::string(key.substr(root.size()));
    }
  }
  return std::unexpected("ERROR: Invalid key name.");
}

}  // namespace standins
