// Loads each DLL named on its command line by the default search, as a program that does not
// restrict it would: the control that shows a planted DLL is taken where it lies.
#include <windows.h>

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    if (::LoadLibraryA(argv[i]) == nullptr) return 1;
  }
  return 0;
}
