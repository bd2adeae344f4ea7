#pragma once
// This process's environment variables.
#include <optional>
#include <string>
#include <string_view>

namespace os {

// The value of the variable whose name equals this one with ASCII case ignored, as Windows looks
// names up; nullopt when there is none.
std::optional<std::string> environment_variable(std::string_view name);

}  // namespace os
