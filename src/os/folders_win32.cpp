// <windows.h> first: the other Windows headers build on it.
#include <windows.h>
// clang-format off
#include <knownfolders.h>
#include <objbase.h>
#include <shlobj.h>
// clang-format on

#include <memory>

#include "os/error.hpp"
#include "os/folders.hpp"

namespace os {
namespace {

// The text SHGetKnownFolderPath hands back is allocated for COM task memory, so it is released
// with CoTaskMemFree and never with delete.
struct CoTaskFree {
  void operator()(wchar_t* text) const { ::CoTaskMemFree(text); }
};

std::expected<std::filesystem::path, std::string> known_folder(const KNOWNFOLDERID& id) {
  wchar_t* raw = nullptr;
  const HRESULT result = ::SHGetKnownFolderPath(id, KF_FLAG_DEFAULT, nullptr, &raw);
  // Owned before the result is checked, so a buffer set on either outcome is freed on every
  // return.
  std::unique_ptr<wchar_t, CoTaskFree> owned(raw);
  if (FAILED(result) || raw == nullptr) {
    // The result carries a Windows error code in its low word when it stems from one.
    return std::unexpected(system_error_text(static_cast<int>(HRESULT_CODE(result))));
  }
  // The path copies the text, so the buffer can be freed when owned goes out of scope.
  return std::filesystem::path(raw);
}

}  // namespace

std::expected<std::filesystem::path, std::string> roaming_app_data_dir() {
  return known_folder(FOLDERID_RoamingAppData);
}

std::expected<std::filesystem::path, std::string> desktop_dir() {
  return known_folder(FOLDERID_Desktop);
}

std::expected<std::filesystem::path, std::string> local_app_data_dir() {
  return known_folder(FOLDERID_LocalAppData);
}

std::expected<std::filesystem::path, std::string> home_dir() {
  return known_folder(FOLDERID_Profile);
}

// Each folder that fails to resolve is left out instead of failing the whole list, so the result
// can be shorter than the list; the system drive's root comes last.
std::vector<std::filesystem::path> known_folders() {
  std::vector<std::filesystem::path> folders;
  for (const KNOWNFOLDERID* id :
       {&FOLDERID_Profile,         &FOLDERID_Desktop,         &FOLDERID_RoamingAppData,
        &FOLDERID_LocalAppData,    &FOLDERID_LocalAppDataLow, &FOLDERID_Documents,
        &FOLDERID_Downloads,       &FOLDERID_Music,           &FOLDERID_Pictures,
        &FOLDERID_Videos,          &FOLDERID_SavedGames,      &FOLDERID_Favorites,
        &FOLDERID_Contacts,        &FOLDERID_Links,           &FOLDERID_SavedSearches,
        &FOLDERID_OneDrive,        &FOLDERID_StartMenu,       &FOLDERID_Programs,
        &FOLDERID_Public,          &FOLDERID_PublicDocuments, &FOLDERID_PublicDesktop,
        &FOLDERID_CommonStartMenu, &FOLDERID_CommonPrograms,  &FOLDERID_ProgramData,
        &FOLDERID_ProgramFiles,    &FOLDERID_ProgramFilesX86, &FOLDERID_Windows}) {
    if (auto folder = known_folder(*id)) folders.push_back(*folder);
  }
  // The Windows folder is looked up again to take its root: "C:\Windows" gives "C:\".
  if (auto windows = known_folder(FOLDERID_Windows); windows && windows->has_root_path()) {
    folders.push_back(windows->root_path());  // the system drive's root
  }
  return folders;
}

std::filesystem::path temp_dir() {
  // The documented largest answer is MAX_PATH + 1 characters and the final zero.
  wchar_t buffer[MAX_PATH + 2] = {};
  // When the path fits, the call returns its length without the final zero; when the buffer is too
  // small, it returns the size it would need. Any value above MAX_PATH + 1 therefore means nothing
  // usable was written.
  const DWORD length = ::GetTempPathW(MAX_PATH + 2, buffer);
  if (length == 0 || length > MAX_PATH + 1) return std::filesystem::path(L"C:\\Windows\\Temp\\");
  // Cut at the returned length, so the trailing backslash the call leaves is kept.
  return std::filesystem::path(std::wstring(buffer, length));
}

}  // namespace os
