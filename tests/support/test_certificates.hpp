#pragma once
// Certificates made with OpenSSL at test time, so that no key is checked in.
#include <string>

#include "tests/support/https_server.hpp"

namespace test_support {

// What a TLS server needs: its chain (leaf first) and key, and the CA clients should trust.
struct ServerIdentity {
  std::string chain_pem;
  std::string key_pem;
  std::string ca_pem;
};

// A fresh test CA, or the given one, and a server identity of the given kind under it.
ServerIdentity make_server_identity(Certificate certificate, const CaIdentity* ca = nullptr);

}  // namespace test_support
