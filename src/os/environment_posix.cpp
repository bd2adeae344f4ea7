#include <string>

#include "os/ascii_text.hpp"
#include "os/environment.hpp"

extern char** environ;

namespace os {

std::optional<std::string> environment_variable(std::string_view name) {
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string_view text(*entry);
    const auto equals = text.find('=');
    if (equals != std::string_view::npos &&
        equal_ignoring_ascii_case(text.substr(0, equals), name)) {
      return std::string(text.substr(equals + 1));
    }
  }
  return std::nullopt;
}

}  // namespace os
