#pragma once
// The root certificates compiled in (generated from the ca-certificates bundle and
// NOLT_EXTRA_ROOTS).
#include <string_view>

namespace net {

std::string_view builtin_roots_pem();

}  // namespace net
