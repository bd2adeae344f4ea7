#include "tests/windows/win_support.hpp"

#include <windows.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <system_error>
#include <thread>

#include "os/path_text.hpp"
#include "os/process.hpp"
#include "os/self.hpp"

namespace win_test {

TempFolder::TempFolder() {
  static std::atomic<unsigned> counter{0};
  const auto base = std::filesystem::temp_directory_path();
  for (int attempt = 0; attempt < 100; ++attempt) {
    auto candidate = base / (L"nolt-wtest-" + std::to_wstring(::GetCurrentProcessId()) + L"-" +
                             std::to_wstring(counter++));
    if (::CreateDirectoryW(candidate.c_str(), nullptr)) {
      path_ = candidate;
      return;
    }
  }
  throw std::runtime_error("cannot create a test folder");
}

TempFolder::~TempFolder() {
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

std::string TempFolder::text() const { return utf8(path_); }

std::filesystem::path own_folder() {
  auto own = os::own_executable_path();
  if (!own) throw std::runtime_error(own.error());
  return own->parent_path();
}

std::string utf8(const std::filesystem::path& path) { return os::path_utf8(path); }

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
