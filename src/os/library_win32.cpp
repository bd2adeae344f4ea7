/*
 * Confines DLL loading to the system folder, once as the process-wide default and again for each
 * library loaded by name, and turns any failure into the system's error text.
 */
#include "os/library_win32.hpp"

#include "os/error.hpp"
#include "os/library.hpp"
#include "os/path_text.hpp"

namespace os {

std::expected<void, std::string> load_libraries_from_system_folder_only() {
  if (!::SetDefaultDllDirectories(LOAD_LIBRARY_SEARCH_SYSTEM32)) {
    return std::unexpected(last_error_text());
  }
  return {};
}

std::expected<Library, std::string> load_system_library(std::string_view name) {
  // Converted through utf8_path so that a non-ASCII name reaches the wide call intact.
  Library library(::LoadLibraryExW(utf8_path(name).c_str(), nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32));
  if (!library) {
    return std::unexpected("cannot load " + std::string(name) +
                           " from the system folder: " + last_error_text());
  }
  return library;
}

}  // namespace os
