#include <windows.h>

#include <memory>

#include "os/error.hpp"
#include "os/local_memory_win32.hpp"
#include "os/utf16_win32.hpp"

namespace os {

// Windows words the code in the user's language, ending in a line break that is dropped here.
std::string system_error_text(int error_number) {
  wchar_t* buffer = nullptr;
  const DWORD length = ::FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, static_cast<DWORD>(error_number), 0, reinterpret_cast<wchar_t*>(&buffer), 0,
      nullptr);
  const std::unique_ptr<wchar_t, LocalMemoryFree> owned(buffer);
  std::string message;
  if (length > 0 && buffer != nullptr) message = to_utf8(std::wstring_view(buffer, length));
  while (!message.empty() &&
         (message.back() == '\n' || message.back() == '\r' || message.back() == ' ')) {
    message.pop_back();
  }
  if (message.empty()) message = "Unknown error";
  return message + " (os error " + std::to_string(error_number) + ")";
}

std::string last_error_text() { return system_error_text(static_cast<int>(::GetLastError())); }

}  // namespace os
