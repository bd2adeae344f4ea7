/*
 * Releases the kernel HANDLE held by os::Handle through CloseHandle.
 */
#include "os/handle_win32.hpp"

namespace os {

bool Handle::close_value(std::intptr_t value) noexcept {
  return ::CloseHandle(reinterpret_cast<HANDLE>(value)) != 0;
}

}  // namespace os
