#pragma once
// The window host's own error texts for page calls.
#include <string>
#include <string_view>

namespace host {

// No handler knows the command (or it is granted but not implemented).
std::string command_not_found_error(std::string_view command);
// A named argument that is missing or holds no text.
std::string missing_argument_error(std::string_view command, std::string_view key);
std::string argument_not_text_error(std::string_view command, std::string_view key);
// A handler that took the call but never answered it.
std::string unanswered_call_error(std::string_view command);

}  // namespace host
