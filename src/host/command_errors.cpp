#include "host/command_errors.hpp"

namespace host {

std::string command_not_found_error(std::string_view command) {
  return "command " + std::string(command) + " not found";
}

std::string missing_argument_error(std::string_view command, std::string_view key) {
  return "command " + std::string(command) + ": missing argument \"" + std::string(key) + "\"";
}

std::string argument_not_text_error(std::string_view command, std::string_view key) {
  return "command " + std::string(command) + ": argument \"" + std::string(key) +
         "\" is not a string";
}

std::string unanswered_call_error(std::string_view command) {
  return "command " + std::string(command) + " returned no answer";
}

}  // namespace host
