#include "tests/windows/registry.hpp"

#include <windows.h>

#include <sstream>
#include <string_view>
#include <vector>

#include "os/process.hpp"
#include "os/system_tool.hpp"
#include "os/utf16_win32.hpp"

namespace win_test {
namespace {

os::CapturedRun reg(std::vector<std::string> args) {
  os::Launch launch;
  launch.program = os::system_tool_program(os::SystemTool::reg).value();
  launch.args = std::move(args);
  launch.in = os::Stream::null_device;
  launch.out = os::Stream::capture;
  launch.err = os::Stream::capture;
  auto run = os::run_and_wait(launch);
  if (!run) return os::CapturedRun{{-1, false}, "", run.error()};
  return *run;
}

constexpr std::string_view CURRENT_USER = "HKCU\\";

// The key below HKCU, as the registry API names it.
std::optional<std::wstring> current_user_subkey(std::string_view key) {
  if (!key.starts_with(CURRENT_USER)) return std::nullopt;
  return os::to_utf16(key.substr(CURRENT_USER.size()));
}

}  // namespace

std::optional<std::string> reg_value(const std::string& key, const std::string& name) {
  const auto run = reg({"query", key, "/v", name});
  if (run.status.code != 0) return std::nullopt;
  // "    <name>    REG_SZ    <data>"
  const std::string head = "    " + name + "    REG_SZ    ";
  std::istringstream lines(run.out);
  std::string line;
  while (std::getline(lines, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.starts_with(head)) return line.substr(head.size());
  }
  return std::nullopt;
}

bool reg_key_exists(const std::string& key) { return reg({"query", key}).status.code == 0; }

bool reg_set(const std::string& key, const std::string& name, const std::string& data) {
  return reg({"add", key, "/v", name, "/t", "REG_SZ", "/d", data, "/f"}).status.code == 0;
}

void reg_delete(const std::string& key) { (void)reg({"delete", key, "/f"}); }

std::optional<std::string> registry_text(const std::string& key, const std::string& name) {
  const auto subkey = current_user_subkey(key);
  if (!subkey) return std::nullopt;
  const std::wstring value = os::to_utf16(name);
  DWORD size = 0;
  if (::RegGetValueW(HKEY_CURRENT_USER, subkey->c_str(), value.c_str(), RRF_RT_REG_SZ, nullptr,
                     nullptr, &size) != ERROR_SUCCESS) {
    return std::nullopt;
  }
  std::wstring data(size / sizeof(wchar_t) + 1, L'\0');
  size = static_cast<DWORD>(data.size() * sizeof(wchar_t));
  if (::RegGetValueW(HKEY_CURRENT_USER, subkey->c_str(), value.c_str(), RRF_RT_REG_SZ, nullptr,
                     data.data(), &size) != ERROR_SUCCESS) {
    return std::nullopt;
  }
  // The size counts the closing zero.
  data.resize(size / sizeof(wchar_t) > 0 ? size / sizeof(wchar_t) - 1 : 0);
  return os::to_utf8(data);
}

}  // namespace win_test
