#pragma once
// os::Handle as Windows code meets it: adopted from a HANDLE, handed back as one.
#include <windows.h>

#include "os/handle.hpp"

namespace os {

// Calls answer a failure with NULL or with INVALID_HANDLE_VALUE; both become no handle.
inline Handle adopt(HANDLE handle) {
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE) return Handle();
  return Handle(reinterpret_cast<std::intptr_t>(handle));
}

// NULL for no handle: -1 would name the current process.
inline HANDLE native(const Handle& handle) {
  return handle ? reinterpret_cast<HANDLE>(handle.get()) : nullptr;
}

}  // namespace os
