#pragma once
// The client's failures and the two forms of their texts.
#include <optional>
#include <string>
#include <string_view>

namespace net {

enum class ErrorKind {
  bad_url,
  unknown_scheme,
  insecure_request,
  dns_failed,
  connection_failed,
  too_many_redirects,
  bad_status,
  bad_header,
  network_error,
};

std::string_view kind_text(ErrorKind kind);

// A failure before a response could be had; message and cause are left out of the text when empty.
struct TransportError {
  ErrorKind kind;
  std::string message;
  std::string cause;
};

// "<url>: <kind>[: <message>][: <cause>]"; without a URL when it could not be parsed.
std::string transport_error_text(const std::optional<std::string>& url,
                                 const TransportError& error);

// "<final url>: status code <n>[ (redirected from <requested url>)]"
std::string status_error_text(const std::string& final_url, int status,
                              const std::optional<std::string>& redirected_from);

}  // namespace net
