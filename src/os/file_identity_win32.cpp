#include <string_view>

#include "os/error.hpp"
#include "os/file_identity.hpp"
#include "os/handle_win32.hpp"

namespace os {
namespace {

// Backup semantics open a folder too; no access is asked, so nothing is held against others.
std::expected<Handle, std::string> open_path(const std::filesystem::path& path) {
  Handle handle =
      adopt(::CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                          nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (!handle) return std::unexpected(last_error_text());
  return handle;
}

}  // namespace

std::expected<FileIdentity, std::string> file_identity(const std::filesystem::path& path) {
  auto opened = open_path(path);
  if (!opened) return std::unexpected(opened.error());
  BY_HANDLE_FILE_INFORMATION info{};
  if (!::GetFileInformationByHandle(native(*opened), &info)) {
    return std::unexpected(last_error_text());
  }
  return FileIdentity{info.dwVolumeSerialNumber,
                      (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
}

std::expected<std::filesystem::path, std::string> final_path(const std::filesystem::path& path) {
  auto opened = open_path(path);
  if (!opened) return std::unexpected(opened.error());
  std::wstring buffer(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = ::GetFinalPathNameByHandleW(native(*opened), buffer.data(),
                                                     static_cast<DWORD>(buffer.size()),
                                                     FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    if (length == 0) return std::unexpected(last_error_text());
    if (length < buffer.size()) {
      buffer.resize(length);
      break;
    }
    buffer.resize(length);  // the size asked for, with its final zero
  }
  // "\\?\C:\..." and "\\?\UNC\server\share\..." as the paths the rest of the program uses.
  std::wstring_view text = buffer;
  if (text.starts_with(L"\\\\?\\UNC\\"))
    return std::filesystem::path(L"\\\\" + std::wstring(text.substr(8)));
  if (text.starts_with(L"\\\\?\\")) text.remove_prefix(4);
  return std::filesystem::path(text);
}

}  // namespace os
