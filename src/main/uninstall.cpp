#include "main/uninstall.hpp"

#include <algorithm>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "engine/main_app.hpp"
#include "engine/shortcut.hpp"
#include "main/install_folder.hpp"
#include "main/settings.hpp"
#include "os/files.hpp"
#include "os/folders.hpp"
#include "os/process.hpp"

namespace shell {
namespace {

namespace fs = std::filesystem;

// Absolute, links resolved as far as they exist, no "." or ".." and no trailing separator.
fs::path resolved(const fs::path& path) {
  std::error_code error;
  fs::path result = fs::weakly_canonical(fs::absolute(path, error), error);
  if (error) result = fs::absolute(path, error).lexically_normal();
  if (result.has_relative_path() && !result.has_filename()) result = result.parent_path();
  return result;
}

// True when the text is a Windows drive root such as "C:" or "D:\".
bool is_drive_root_text(std::string_view text) {
  if (text.size() < 2 || text[1] != ':') return false;
  const char letter = text[0];
  if (!((letter >= 'A' && letter <= 'Z') || (letter >= 'a' && letter <= 'z'))) return false;
  return std::all_of(text.begin() + 2, text.end(), [](char c) { return c == '\\' || c == '/'; });
}

// True when inner is folder itself or lies somewhere below it.
bool contains(const fs::path& folder, const fs::path& inner) {
  return std::mismatch(folder.begin(), folder.end(), inner.begin(), inner.end()).first ==
         folder.end();
}

}  // namespace

std::string removal_line(std::string_view install_folder) {
  std::string line = "timeout /t 1 /nobreak >nul & rd /s /q \"";
  for (const char c : install_folder) {
    if (c != '"') line += c;
  }
  line += '"';
  return line;
}

bool is_protected_folder(std::string_view install_folder) {
  if (is_drive_root_text(install_folder)) return true;
  const fs::path folder = resolved(fs::path(install_folder));
  if (folder.empty() || folder == folder.root_path()) return true;

  std::vector<fs::path> kept;
  for (const auto& known : {os::home_dir(), os::desktop_dir(), os::roaming_app_data_dir(),
                            os::local_app_data_dir()}) {
    if (known) kept.push_back(resolved(*known));
  }
  return std::any_of(kept.begin(), kept.end(),
                     [&](const fs::path& known) { return contains(folder, known); });
}

void run_uninstall() {
  const std::string install_folder = install_folder_for_uninstall(load_config());

  engine::kill_main_app();
  (void)os::delete_file(engine::desktop_shortcut_path());

  os::ProcessSpec reg;
  reg.program = "reg";
  reg.args = {"delete", std::string(engine::UNINSTALL_KEY), "/f"};
  reg.out = os::Stream::null_device;
  reg.err = os::Stream::null_device;
  (void)os::run_and_wait(reg);

  (void)os::delete_file(config_path());

  if (is_protected_folder(install_folder)) return;
  (void)os::start_detached_raw("cmd", "/C " + removal_line(install_folder), os::Stream::inherit,
                               os::Stream::null_device, os::Stream::null_device);
}

}  // namespace shell
