#pragma once
// DLLs loaded at run time from the system folder, and their functions. A DLL that is not on
// Windows' KnownDLLs list is not imported by the program: its import would be looked for beside
// the program first.
#include <windows.h>

#include <expected>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>

namespace os {

struct LibraryFree {
  void operator()(HMODULE module) const { ::FreeLibrary(module); }
};
using Library = std::unique_ptr<std::remove_pointer_t<HMODULE>, LibraryFree>;

// The DLL of this file name from the system folder; the DLLs it imports come from there too.
std::expected<Library, std::string> load_system_library(std::string_view name);

// The exported function `name` as a pointer of its declared type (a decltype of the function).
// GetProcAddress answers a generic function pointer: it goes through void(*)() to the real type.
template <typename Pointer>
std::expected<Pointer, std::string> library_function(const Library& library, const char* name) {
  const FARPROC found = ::GetProcAddress(library.get(), name);
  if (found == nullptr) {
    return std::unexpected(std::string("the system library has no function ") + name);
  }
  return reinterpret_cast<Pointer>(reinterpret_cast<void (*)()>(found));
}

}  // namespace os
