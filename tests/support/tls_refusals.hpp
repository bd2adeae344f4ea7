#pragma once
// The certificates a client must refuse, with the host asked and the reason its error text
// ends with; the Linux and the Windows client share them, so both word a refusal alike.
#include <string>
#include <vector>

#include "tests/support/https_server.hpp"

namespace test_support {

struct TlsRefusal {
  Certificate certificate;
  std::string host;
  std::string reason;
};

// What comes between the URL and the reason.
inline constexpr const char* TLS_REFUSAL_PREFIX =
    ": Connection Failed: tls connection init failed: certificate verify failed: ";

// Each kind once; the host name and the validity time at an address and at a name, which the
// Windows client checks on different paths.
std::vector<TlsRefusal> tls_refusals();

}  // namespace test_support
