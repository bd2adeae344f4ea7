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

}  // namespace os
