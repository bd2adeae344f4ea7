#include <windows.h>
// clang-format off
#include <shellapi.h>
// clang-format on

#include <memory>
#include <vector>

#include "os/error.hpp"
#include "os/handle_win32.hpp"
#include "os/local_memory_win32.hpp"
#include "os/self.hpp"
#include "os/utf16_win32.hpp"

namespace os {

std::uint32_t current_pid() { return static_cast<std::uint32_t>(::GetCurrentProcessId()); }

std::expected<std::filesystem::path, std::string> own_executable_path() {
  // Long paths need more than MAX_PATH; the buffer grows until the name fits.
  std::vector<wchar_t> buffer(MAX_PATH);
  for (;;) {
    const DWORD length =
        ::GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (length == 0) return std::unexpected(last_error_text());
    if (length < buffer.size()) return std::filesystem::path(std::wstring(buffer.data(), length));
    if (buffer.size() >= 32768)
      return std::unexpected(system_error_text(ERROR_INSUFFICIENT_BUFFER));
    buffer.resize(buffer.size() * 2);
  }
}

std::vector<std::string> utf8_arguments(int argc, char** argv) {
  int count = 0;
  const std::unique_ptr<wchar_t*, LocalMemoryFree> wide(
      ::CommandLineToArgvW(::GetCommandLineW(), &count));
  // Without the wide list the narrow one is all there is.
  if (!wide) return {argv, argv + argc};
  std::vector<std::string> args;
  for (int i = 0; i < count; ++i) args.push_back(to_utf8(wide.get()[i]));
  return args;
}

}  // namespace os
