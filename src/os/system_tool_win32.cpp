#include <windows.h>

#include <filesystem>

#include "os/error.hpp"
#include "os/path_text.hpp"
#include "os/system_tool.hpp"

namespace os {
namespace {

// Named by test builds only: a folder of stand-ins (UTF-8) and, comma-separated, the tools that
// start from there in place of the system's own.
constexpr std::string_view STANDIN_FOLDER = NOLT_STANDIN_DIR;
constexpr std::string_view STANDIN_TOOLS = NOLT_STANDIN_TOOLS;

bool has_standin(std::string_view name) {
  if (STANDIN_FOLDER.empty()) return false;
  for (std::string_view rest = STANDIN_TOOLS; !rest.empty();) {
    const std::size_t comma = rest.find(',');
    if (rest.substr(0, comma) == name) return true;
    rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
  }
  return false;
}

std::expected<std::filesystem::path, std::string> system_folder() {
  std::wstring buffer(MAX_PATH, L'\0');
  for (;;) {
    const UINT length = ::GetSystemDirectoryW(buffer.data(), static_cast<UINT>(buffer.size()));
    if (length == 0) return std::unexpected(last_error_text());
    if (length < buffer.size()) {
      buffer.resize(length);
      return std::filesystem::path(buffer);
    }
    // Too small: the length asked for counts the terminating NUL.
    buffer.resize(length);
  }
}

}  // namespace

std::expected<std::string, std::string> system_tool_program(SystemTool tool) {
  const std::filesystem::path file = utf8_path(std::string(system_tool_name(tool)) + ".exe");
  if (has_standin(system_tool_name(tool))) {
    return path_utf8((utf8_path(STANDIN_FOLDER) / file).make_preferred());
  }
  auto folder = system_folder();
  if (!folder) return std::unexpected(folder.error());
  if (tool == SystemTool::powershell) *folder /= L"WindowsPowerShell\\v1.0";
  return path_utf8(*folder / file);
}

}  // namespace os
