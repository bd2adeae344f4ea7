#include "net/client_error.hpp"

namespace net {

std::string_view kind_text(ErrorKind kind) {
  switch (kind) {
    case ErrorKind::bad_url:
      return "Bad URL";
    case ErrorKind::unknown_scheme:
      return "Unknown Scheme";
    case ErrorKind::insecure_request:
      return "Insecure request attempted with https_only set";
    case ErrorKind::dns_failed:
      return "Dns Failed";
    case ErrorKind::connection_failed:
      return "Connection Failed";
    case ErrorKind::too_many_redirects:
      return "Too Many Redirects";
    case ErrorKind::bad_status:
      return "Bad Status";
    case ErrorKind::bad_header:
      return "Bad Header";
    case ErrorKind::network_error:
      return "Network Error";
  }
  return "Network Error";
}

std::string transport_error_text(const std::optional<std::string>& url,
                                 const TransportError& error) {
  std::string text;
  if (url) text = *url + ": ";
  text += kind_text(error.kind);
  if (!error.message.empty()) text += ": " + error.message;
  if (!error.cause.empty()) text += ": " + error.cause;
  return text;
}

std::string status_error_text(const std::string& final_url, int status,
                              const std::optional<std::string>& redirected_from) {
  std::string text = final_url + ": status code " + std::to_string(status);
  if (redirected_from) text += " (redirected from " + *redirected_from + ")";
  return text;
}

}  // namespace net
