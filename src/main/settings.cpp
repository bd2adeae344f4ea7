#include "main/settings.hpp"

#include <cstddef>
#include <string>

#include "os/files.hpp"
#include "os/folders.hpp"
#include "os/path_text.hpp"
#include "os/self.hpp"
#include "os/utf8_text.hpp"

namespace shell {
namespace {

// Deeper documents are treated as unreadable: writing them back recurses once per level.
constexpr std::size_t MAX_NESTING = 256;

bool nesting_within_limit(std::string_view text) {
  std::size_t depth = 0;
  bool in_string = false;
  bool escaped = false;
  for (const char c : text) {
    if (in_string) {
      if (escaped) {
        escaped = false;
      } else if (c == '\\') {
        escaped = true;
      } else if (c == '"') {
        in_string = false;
      }
    } else if (c == '"') {
      in_string = true;
    } else if (c == '[' || c == '{') {
      if (++depth > MAX_NESTING) return false;
    } else if ((c == ']' || c == '}') && depth > 0) {
      --depth;
    }
  }
  return true;
}

std::string roaming_base(std::string_view base_when_unknown) {
  const auto roaming = os::roaming_app_data_dir();
  return roaming ? os::path_utf8(*roaming) : std::string(base_when_unknown);
}

ConfigDocument default_document() {
  ConfigDocument document = ConfigDocument::object();
  document["installDir"] = os::decode_utf8_lossy(DEFAULT_INSTALL_FOLDER("."));
  return document;
}

}  // namespace

std::string DEFAULT_INSTALL_FOLDER(std::string_view base_when_unknown) {
  return os::join_path(roaming_base(base_when_unknown), "Nolt");
}

std::filesystem::path config_path() {
  return os::utf8_path(
      os::join_path(os::join_path(roaming_base("."), "NoltBootstrapper"), "config.json"));
}

std::optional<ConfigDocument> parse_config_text(std::string_view text) {
  // The JSON reader would skip a byte-order mark; an editor's BOM makes the file unreadable here.
  if (text.starts_with("\xEF\xBB\xBF")) return std::nullopt;
  if (!os::is_valid_utf8(text) || !nesting_within_limit(text)) return std::nullopt;
  try {
    auto document = ConfigDocument::parse(text.begin(), text.end(), nullptr,
                                          /*allow_exceptions=*/false, /*ignore_comments=*/false);
    if (document.is_discarded()) return std::nullopt;
    return document;
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

std::string format_config(const ConfigDocument& document) {
  try {
    return document.dump(2, ' ', /*ensure_ascii=*/false, nlohmann::json::error_handler_t::replace);
  } catch (const std::exception&) {
    return {};
  }
}

ConfigDocument load_config() {
  const auto text = os::read_file(config_path());
  if (!text) return default_document();
  auto document = parse_config_text(*text);
  return document ? std::move(*document) : default_document();
}

nlohmann::json& install_dir_entry(ConfigDocument& document) {
  if (!document.is_object()) document = ConfigDocument::object();
  return document["installDir"];
}

void save_config(std::string_view install_folder) {
  ConfigDocument document = load_config();
  install_dir_entry(document) = os::decode_utf8_lossy(std::string(install_folder));
  const std::string text = format_config(document);
  if (text.empty()) return;

  const std::filesystem::path path = config_path();
  (void)os::create_folders(path.parent_path().empty() ? os::utf8_path(".") : path.parent_path());
  // Written beside the file and renamed over it, so a crash never leaves half a settings file.
  std::filesystem::path temp = path;
  temp += os::utf8_path("." + std::to_string(os::current_pid()) + ".tmp");
  if (!os::write_file(temp, text) || !os::rename_replace(temp, path)) {
    (void)os::delete_file(temp);
  }
}

}  // namespace shell
