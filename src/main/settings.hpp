#pragma once
// The per-user settings file "config.json" and the install folder it names.
#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace shell {

// Whatever JSON value the settings file holds; its one known member is "installDir".
using ConfigDocument = nlohmann::json;

// The Roaming application-data folder joined "Nolt"; base_when_unknown stands in for that folder
// when it cannot be had ("." for the settings default, "" for the uninstall mode).
std::string DEFAULT_INSTALL_FOLDER(std::string_view base_when_unknown = ".");

std::filesystem::path config_path();
// The file's document, or the default one whenever the file cannot be used.
ConfigDocument load_config();
// Rewrites the whole file with "installDir" set to the folder; every failure is ignored.
void save_config(std::string_view install_folder);
// The member "installDir", made ready to be overwritten; a document that is not an object
// becomes one first.
nlohmann::json& install_dir_entry(ConfigDocument& document);

// One JSON value with nothing but JSON white space around it, from strict UTF-8 without a BOM.
std::optional<ConfigDocument> parse_config_text(std::string_view text);
// Two-space indentation, members sorted by key bytes, no final line break.
std::string format_config(const ConfigDocument& document);

}  // namespace shell
