#include "os/path_names.hpp"

namespace os {

// POSIX file systems tell every byte apart.
std::string path_name_key(std::string_view name) { return std::string(name); }

}  // namespace os
