#pragma once
// A fatal start failure: "message: detail" on standard error, then abnormal termination.
#include <string_view>

namespace shell {

[[noreturn]] void fatal_error(std::string_view message, std::string_view detail);

}  // namespace shell
