#include "engine/shortcut.hpp"

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "os/folders.hpp"
#include "os/path_text.hpp"
#include "os/process.hpp"
#include "os/system_tool.hpp"

namespace engine {
namespace {

constexpr std::string_view DISPLAY_VERSION = "1.0.0-beta";
constexpr std::string_view ESTIMATED_SIZE = "180000";

// The target less its last component; nullopt when there is none (empty, or only a root).
// Worked on the native text, so no name passes through a code page.
std::optional<std::filesystem::path> parent_of(const std::filesystem::path& target) {
  std::filesystem::path::string_type text = target.native();
  while (text.size() > 1 && text.back() == '/') text.pop_back();
  const std::filesystem::path trimmed(std::move(text));
  if (trimmed.empty() || !trimmed.has_relative_path()) return std::nullopt;
  return trimmed.parent_path();
}

// PowerShell ends a single-quoted string at any of these; doubling one keeps it literal.
std::string quote_doubled(std::string_view text) {
  static constexpr std::array<std::string_view, 5> quotes = {"'", "\u2018", "\u2019", "\u201A",
                                                             "\u201B"};
  std::string out;
  while (!text.empty()) {
    bool doubled = false;
    for (auto quote : quotes) {
      if (text.starts_with(quote)) {
        out.append(quote).append(quote);
        text.remove_prefix(quote.size());
        doubled = true;
        break;
      }
    }
    if (!doubled) {
      out += text.front();
      text.remove_prefix(1);
    }
  }
  return out;
}

void run_quietly(os::SystemTool tool, std::vector<std::string> args) {
  // Best effort by design: a tool that is missing or fails changes nothing for the run.
  const auto program = os::system_tool_program(tool);
  if (!program) return;
  (void)os::run_and_wait(os::Launch{*program,
                                    std::move(args),
                                    os::Stream::inherit,
                                    os::Stream::null_device,
                                    os::Stream::null_device,
                                    {}});
}

}  // namespace

std::filesystem::path desktop_shortcut_path() {
  auto desktop = os::desktop_dir();
  return os::join_name(desktop ? *desktop : os::utf8_path("."), "Nolt.lnk");
}

void create_desktop_shortcut(const std::filesystem::path& installed_copy) {
  const std::string target = os::path_utf8(installed_copy);
  const auto parent = parent_of(installed_copy);
  const std::string working_folder = parent ? os::path_utf8(*parent) : ".";
  const std::string script =
      "$s=(New-Object -ComObject WScript.Shell).CreateShortcut('" +
      quote_doubled(os::path_utf8(desktop_shortcut_path())) + "'); $s.TargetPath='" +
      quote_doubled(target) + "'; $s.WorkingDirectory='" + quote_doubled(working_folder) +
      "'; $s.IconLocation='" + quote_doubled(target) + ",0'; $s.Description='Nolt'; $s.Save()";
  run_quietly(os::SystemTool::powershell, {"-NoProfile", "-Command", script});
}

void register_uninstall(const std::filesystem::path& installed_copy) {
  const std::string target = os::path_utf8(installed_copy);
  const auto parent = parent_of(installed_copy);
  const std::string icon_path =
      os::path_utf8(os::join_name(parent.value_or(std::filesystem::path()), "Nolt.exe"));
  const std::string key(UNINSTALL_KEY);
  const std::array<std::pair<std::string, std::string>, 7> values = {{
      {"DisplayName", "Nolt"},
      {"Publisher", "Nolt"},
      {"DisplayVersion", std::string(DISPLAY_VERSION)},
      {"DisplayIcon", "\"" + icon_path + "\""},
      {"UninstallString", "\"" + target + "\" --uninstall"},
      {"NoModify", "1"},
      {"EstimatedSize", std::string(ESTIMATED_SIZE)},
  }};
  run_quietly(os::SystemTool::reg, {"add", key, "/f"});
  for (const auto& [name, data] : values) {
    run_quietly(os::SystemTool::reg, {"add", key, "/v", name, "/t", "REG_SZ", "/d", data, "/f"});
  }
}

}  // namespace engine
