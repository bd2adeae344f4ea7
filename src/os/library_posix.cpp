#include "os/library.hpp"

namespace os {

// Shared libraries are found through the loader's own configured paths, never beside the program.
std::expected<void, std::string> load_libraries_from_system_folder_only() { return {}; }

}  // namespace os
