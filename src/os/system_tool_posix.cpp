#include "os/system_tool.hpp"

namespace os {

std::expected<std::string, std::string> system_tool_program(SystemTool tool) {
  return std::string(system_tool_name(tool));
}

}  // namespace os
