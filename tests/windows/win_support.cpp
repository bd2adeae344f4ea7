#include "tests/windows/win_support.hpp"

#include <windows.h>

#include <chrono>
#include <stdexcept>
#include <system_error>
#include <thread>

#include "os/ascii_text.hpp"
#include "os/path_text.hpp"
#include "os/process.hpp"
#include "os/self.hpp"

namespace win_test {

std::filesystem::path own_folder() {
  auto own = os::own_executable_path();
  if (!own) throw std::runtime_error(own.error());
  return own->parent_path();
}

std::string utf8(const std::filesystem::path& path) { return os::path_utf8(path); }

std::filesystem::path short_name(const std::filesystem::path& path) {
  wchar_t buffer[MAX_PATH * 4] = {};
  const DWORD length = ::GetShortPathNameW(path.c_str(), buffer, MAX_PATH * 4);
  return length > 0 && length < MAX_PATH * 4 ? std::filesystem::path(buffer) : path;
}

std::wstring upper(std::wstring text) {
  for (wchar_t& c : text) c = c < 0x80 ? os::ascii_upper(static_cast<char>(c)) : c;
  return text;
}

int run_uninstall() {
  return run_uninstall(own_folder() / L"nolt-bootstrapper.exe", std::filesystem::current_path());
}

int run_uninstall(const std::filesystem::path& program,
                  const std::filesystem::path& working_folder) {
  os::Launch launch;
  launch.program = utf8(program);
  launch.args = {"--uninstall"};
  launch.in = os::Stream::null_device;
  launch.working_dir = working_folder;
  auto run = os::run_and_wait(launch);
  return run ? run->status.code : -1;
}

bool gone_within_a_minute(const std::filesystem::path& folder) {
  for (int i = 0; i < 600; ++i) {
    if (!std::filesystem::exists(folder)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return false;
}

std::string json_text(const std::string& text) {
  std::string out;
  for (const char c : text) {
    if (c == '\\' || c == '"') out += '\\';
    out += c;
  }
  return out;
}

}  // namespace win_test
