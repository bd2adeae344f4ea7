// Planted beside a program under the name of a system DLL: when any process loads it, it leaves
// the mark "<its own file>.loaded", so that a test sees that it was taken. It exports nothing.
#include <windows.h>

BOOL WINAPI DllMain(HINSTANCE self, DWORD reason, LPVOID) {
  if (reason != DLL_PROCESS_ATTACH) return TRUE;
  constexpr wchar_t SUFFIX[] = L".loaded";
  wchar_t mark[MAX_PATH + sizeof SUFFIX / sizeof SUFFIX[0]] = {};
  const DWORD size = ::GetModuleFileNameW(self, mark, MAX_PATH);
  if (size == 0 || size >= MAX_PATH) return TRUE;
  ::lstrcatW(mark, SUFFIX);
  const HANDLE file =
      ::CreateFileW(mark, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file != INVALID_HANDLE_VALUE) ::CloseHandle(file);
  return TRUE;
}
