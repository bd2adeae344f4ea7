// Prints how Windows splits its command line: the working folder, then each argument after the
// program's own name, each line as hex of its UTF-8 bytes so that nothing is lost. A line "err"
// goes to standard error; the exit code is the number of arguments. With the one argument
// "--flood" it writes 200 lines of 1000 bytes to each stream, alternating.
#include <windows.h>
// clang-format off
#include <shellapi.h>
// clang-format on

#include <cstdio>
#include <string>

namespace {

std::string hex_utf8(const wchar_t* text) {
  const int needed = ::WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
  std::string bytes(static_cast<std::size_t>(needed > 0 ? needed - 1 : 0), '\0');
  if (needed > 1) {
    ::WideCharToMultiByte(CP_UTF8, 0, text, -1, bytes.data(), needed, nullptr, nullptr);
  }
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
  wchar_t** args = ::CommandLineToArgvW(::GetCommandLineW(), &count);
  if (args == nullptr) return 255;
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
  ::LocalFree(args);
  return count - 1;
}
