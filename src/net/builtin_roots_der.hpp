#pragma once
// The root certificates compiled in, each in DER (generated from the ca-certificates bundle and
// NOLT_EXTRA_ROOTS at build time, so that no text is decoded at run time).
#include <span>

#include "net/http_client.hpp"

namespace net {

std::span<const CertificateDer> builtin_roots_der();

}  // namespace net
