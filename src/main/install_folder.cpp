#include "main/install_folder.hpp"

#include <optional>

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

}  // namespace shell
