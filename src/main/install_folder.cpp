#include "main/install_folder.hpp"

#include <optional>

#include "engine/run.hpp"
#include "os/files.hpp"
#include "os/path_text.hpp"

namespace shell {
namespace {

std::optional<std::string> stored_install_dir(const ConfigDocument& document) {
  if (!document.is_object()) return std::nullopt;
  const auto entry = document.find("installDir");
  if (entry == document.end() || !entry->is_string()) return std::nullopt;
  return entry->get<std::string>();
}

}  // namespace

std::string install_folder_for_launch(const ConfigDocument& document) {
  return stored_install_dir(document).value_or("");
}

std::string install_folder_for_blank_start(const ConfigDocument& document) {
  return stored_install_dir(document).value_or("Nolt");
}

std::string install_folder_for_check(const ConfigDocument& document) {
  return stored_install_dir(document).value_or("");
}

std::string install_folder_for_uninstall(const ConfigDocument& document) {
  const auto stored = stored_install_dir(document);
  if (stored && !stored->empty()) return *stored;
  return DEFAULT_INSTALL_FOLDER("");
}

bool folder_holds_install(std::string_view folder) {
  for (const std::string_view name : {std::string_view("Nolt.exe"), engine::INSTALLED_COPY_NAME}) {
    const auto info = os::file_info(os::join_name(os::utf8_path(folder), name));
    if (info && !info->is_directory) return true;
  }
  return false;
}

}  // namespace shell
