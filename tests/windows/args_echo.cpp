// Prints how Windows splits its command line: the working folder, then each argument after the
// program's own name, each line as hex of its UTF-8 bytes so that nothing is lost. A line "err"
// goes to standard error; the exit code is the number of arguments. With the one argument
// "--flood" it writes 200 lines of 1000 bytes to each stream, alternating.
#include <windows.h>
// clang-format off
#include <shellapi.h>
// clang-format on

#include <cstdio>
#include <memory>
#include <string>

#include "os/local_memory_win32.hpp"
#include "os/utf16_win32.hpp"

namespace {

std::string hex_utf8(const wchar_t* text) {
  const std::string bytes = os::to_utf8(text);
  static constexpr char HEX[] = "0123456789abcdef";
  std::string out;
  for (const unsigned char c : bytes) {
    out += HEX[c >> 4];
    out += HEX[c & 0xF];
  }
  return out;
}

}  // namespace

int main() {
  int count = 0;
  const std::unique_ptr<wchar_t*, os::LocalMemoryFree> owned(
      ::CommandLineToArgvW(::GetCommandLineW(), &count));
  if (!owned) return 255;
  wchar_t** const args = owned.get();
  wchar_t folder[MAX_PATH + 1] = {};
  ::GetCurrentDirectoryW(MAX_PATH + 1, folder);
  if (count == 2 && std::wstring(args[1]) == L"--flood") {
    const std::string line(999, 'x');
    for (int i = 0; i < 200; ++i) {
      std::fprintf(stdout, "%s\n", line.c_str());
      std::fprintf(stderr, "%s\n", line.c_str());
    }
    return 0;
  }
  std::printf("%s\n", hex_utf8(folder).c_str());
  for (int i = 1; i < count; ++i) std::printf("%s\n", hex_utf8(args[i]).c_str());
  std::fflush(stdout);
  std::fputs("err\n", stderr);
  return count - 1;
}
