#pragma once
// This process's environment variables and the full form of a path as a child tool reads it.
#include <optional>
#include <string>
#include <string_view>

namespace os {

// The value of the variable whose name equals this one with ASCII case ignored, as Windows looks
// names up; nullopt when there is none.
std::optional<std::string> environment_variable(std::string_view name);

// The path text as a tool started from here reaches it past the old 260-character limit: on
// Windows the full path in its "\\?\" form (a share as "\\?\UNC\server\share"), no trailing
// separator; elsewhere, where no such limit exists, the text unchanged. The text unchanged too
// when no full path can be had.
std::string long_path_form(std::string_view path);

}  // namespace os
