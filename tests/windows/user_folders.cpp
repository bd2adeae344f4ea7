#include "tests/windows/user_folders.hpp"

#include <windows.h>

#include <memory>
#include <utility>

namespace win_test {
namespace {

constexpr const wchar_t* SHELL_FOLDERS =
    L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell Folders";

std::optional<std::wstring> shell_folder(const std::wstring& name) {
  wchar_t buffer[1024] = {};
  DWORD size = sizeof buffer;
  if (::RegGetValueW(HKEY_CURRENT_USER, SHELL_FOLDERS, name.c_str(),
                     RRF_RT_REG_EXPAND_SZ | RRF_NOEXPAND, nullptr, buffer,
                     &size) != ERROR_SUCCESS) {
    return std::nullopt;
  }
  return std::wstring(buffer);
}

void set_shell_folder(const std::wstring& name, const std::optional<std::wstring>& value) {
  if (!value) {
    ::RegDeleteKeyValueW(HKEY_CURRENT_USER, SHELL_FOLDERS, name.c_str());
    return;
  }
  ::RegSetKeyValueW(HKEY_CURRENT_USER, SHELL_FOLDERS, name.c_str(), REG_EXPAND_SZ, value->c_str(),
                    static_cast<DWORD>((value->size() + 1) * sizeof(wchar_t)));
}

}  // namespace

ShellFolderRedirect::ShellFolderRedirect(std::wstring value_name,
                                         const std::filesystem::path& folder)
    : value_name_(std::move(value_name)), saved_(shell_folder(value_name_)) {
  std::filesystem::create_directories(folder);
  set_shell_folder(value_name_, folder.wstring());
}

ShellFolderRedirect::~ShellFolderRedirect() { set_shell_folder(value_name_, saved_); }

PrivateUserFolders::PrivateUserFolders() {
  const std::pair<const wchar_t*, const wchar_t*> folders[] = {
      {L"Desktop", L"Desktop"},
      {L"Personal", L"Documents"},
      {L"{374DE290-123F-4565-9164-39C4925E467B}", L"Downloads"},
      {L"My Music", L"Music"},
      {L"My Pictures", L"Pictures"},
      {L"My Videos", L"Videos"},
      {L"{4C5C32FF-BB9D-43B0-B5B4-2D72E54EAAA4}", L"Saved Games"},
      {L"AppData", L"AppData\\Roaming"},
      {L"Local AppData", L"AppData\\Local"},
  };
  for (const auto& [value_name, folder] : folders) {
    redirects_.push_back(std::make_unique<ShellFolderRedirect>(value_name, base() / folder));
  }
}

}  // namespace win_test
