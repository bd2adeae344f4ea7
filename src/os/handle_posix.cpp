#include <unistd.h>

#include "os/handle.hpp"

namespace os {

bool Handle::close_value(std::intptr_t value) noexcept {
  // The descriptor is gone after close() even when it reports an error, so it is never retried.
  return ::close(static_cast<int>(value)) == 0;
}

}  // namespace os
