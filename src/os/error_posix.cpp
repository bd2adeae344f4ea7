#include <cerrno>
#include <system_error>

#include "os/error.hpp"

namespace os {

std::string system_error_text(int error_number) {
  return std::generic_category().message(error_number) + " (os error " +
         std::to_string(error_number) + ")";
}

std::string last_error_text() { return system_error_text(errno); }

}  // namespace os
