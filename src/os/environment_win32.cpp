#include <windows.h>

#include <string>

#include "os/environment.hpp"
#include "os/utf16_win32.hpp"

namespace os {

std::optional<std::string> environment_variable(std::string_view name) {
  const std::wstring wide = to_utf16(name);
  // A name holding "=" is never looked up; the empty one neither.
  if (wide.empty() || wide.find(L'=') != std::wstring::npos) return std::nullopt;
  std::wstring value(64, L'\0');
  for (;;) {
    ::SetLastError(ERROR_SUCCESS);
    const DWORD length =
        ::GetEnvironmentVariableW(wide.c_str(), value.data(), static_cast<DWORD>(value.size()));
    if (length == 0) {
      if (::GetLastError() == ERROR_ENVVAR_NOT_FOUND) return std::nullopt;
      return std::string();
    }
    if (length < value.size()) {
      value.resize(length);
      return to_utf8(value);
    }
    value.resize(length);
  }
}

std::string long_path_form(std::string_view path) {
  const std::wstring wide = to_utf16(path);
  if (wide.empty() || wide.find(L'\0') != std::wstring::npos) return std::string(path);
  std::wstring full(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length =
        ::GetFullPathNameW(wide.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
    if (length == 0) return std::string(path);
    if (length < full.size()) {
      full.resize(length);
      break;
    }
    full.resize(length);
  }
  // A root keeps its separator; any other folder loses a trailing one.
  while (full.size() > 3 && (full.back() == L'\\' || full.back() == L'/')) full.pop_back();
  const std::wstring_view text(full);
  if (text.starts_with(L"\\\\?\\") || text.starts_with(L"\\\\.\\")) return to_utf8(text);
  if (text.starts_with(L"\\\\")) return to_utf8(L"\\\\?\\UNC\\" + std::wstring(text.substr(2)));
  return to_utf8(L"\\\\?\\" + full);
}

}  // namespace os
