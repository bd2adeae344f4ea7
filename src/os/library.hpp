#pragma once
// Where the system looks for the libraries that a running program loads.
#include <expected>
#include <string>

namespace os {

// From here on every library that the process loads, and every library those load, comes from
// the system folder only, never from the program's own folder or the working folder: on Windows
// a program started from Downloads would otherwise run any DLL of a wanted name put there.
// Called first in main, before anything can load one.
std::expected<void, std::string> load_libraries_from_system_folder_only();

}  // namespace os
