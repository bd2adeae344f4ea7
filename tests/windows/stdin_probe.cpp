// Writes what its standard input is to the file that NOLT_STDIN_PROBE_OUT names: "none", "console"
// (a console input, as timeout needs), "disk", "pipe" or "char" (the null device among them).
#include <windows.h>

#include <cstdio>
#include <cwchar>

int main() {
  const wchar_t* kind = L"none";
  HANDLE input = ::GetStdHandle(STD_INPUT_HANDLE);
  DWORD mode = 0;
  if (input != nullptr && input != INVALID_HANDLE_VALUE) {
    if (::GetConsoleMode(input, &mode)) {
      kind = L"console";
    } else {
      switch (::GetFileType(input)) {
        case FILE_TYPE_DISK:
          kind = L"disk";
          break;
        case FILE_TYPE_PIPE:
          kind = L"pipe";
          break;
        case FILE_TYPE_CHAR:
          kind = L"char";
          break;
        default:
          kind = L"unknown";
      }
    }
  }
  wchar_t target[MAX_PATH * 4] = {};
  if (::GetEnvironmentVariableW(L"NOLT_STDIN_PROBE_OUT", target, MAX_PATH * 4) == 0) return 2;
  FILE* out = ::_wfopen(target, L"w");
  if (out == nullptr) return 3;
  std::fputws(kind, out);
  std::fclose(out);
  return 0;
}
