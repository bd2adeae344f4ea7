#pragma once
// Certificates in DER: taken from PEM text (roots given as text: tests, the Wine suites), and the
// subject name read from one without decoding the rest.
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace net {

// Every "CERTIFICATE" block in order; text between blocks, and a block that is not base64, are
// skipped.
std::vector<std::vector<unsigned char>> certificates_from_pem(std::string_view pem);

// The DER of the certificate's subject name (tag and length included), or nothing when the
// certificate's outer structure is not what X.509 lays down.
std::optional<std::span<const unsigned char>> subject_name_der(std::span<const unsigned char> der);

}  // namespace net
