#pragma once
// The Windows tools that the program starts, and where each is started from.
#include <array>
#include <cstddef>
#include <expected>
#include <string>
#include <string_view>

namespace os {

enum class SystemTool { cmd, reg, tasklist, taskkill, powershell };

// The tool's file name without ".exe".
constexpr std::string_view system_tool_name(SystemTool tool) {
  constexpr std::array<std::string_view, 5> NAMES = {"cmd", "reg", "tasklist", "taskkill",
                                                     "powershell"};
  return NAMES[static_cast<std::size_t>(tool)];
}

// The program to put in a Launch for the tool. Windows: its full path in the system folder
// (powershell in WindowsPowerShell\v1.0 below it), so that a file of that name beside this
// program or in the working folder never starts in its place; a test build may take some tools
// from a folder of stand-ins that it names when it is built. POSIX: the bare name, which finds the
// stand-ins on PATH.
std::expected<std::string, std::string> system_tool_program(SystemTool tool);

}  // namespace os
