#include "tests/support/tls_refusals.hpp"

namespace test_support {

std::vector<TlsRefusal> tls_refusals() {
  return {
      {Certificate::expired, "127.0.0.1", "certificate has expired"},
      {Certificate::not_yet_valid, "127.0.0.1", "certificate is not yet valid"},
      {Certificate::not_yet_valid, "localhost", "certificate is not yet valid"},
      {Certificate::wrong_host, "127.0.0.1", "IP address mismatch"},
      {Certificate::wrong_host, "localhost", "hostname mismatch"},
      {Certificate::self_signed, "127.0.0.1", "self-signed certificate"},
      {Certificate::unknown_ca, "127.0.0.1", "unable to get local issuer certificate"},
      {Certificate::missing_intermediate, "localhost", "unable to get local issuer certificate"},
  };
}

}  // namespace test_support
