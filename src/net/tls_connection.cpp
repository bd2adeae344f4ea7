#include "net/tls_connection.hpp"

#include <boost/asio/error.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <exception>

#include "os/error.hpp"

namespace net {

namespace asio = boost::asio;
using tcp = boost::asio::ip::tcp;

std::string bare_host(const Host& host) {
  std::string text = host.text;
  if (host.kind == HostKind::ipv6) return text.substr(1, text.size() - 2);
  if (host.kind == HostKind::domain && text.size() > 1 && text.back() == '.') text.pop_back();
  return text;
}

bool is_early_end(const boost::system::error_code& error) {
  return error == asio::error::eof || is_tls_truncation(error);
}

std::string error_cause(const boost::system::error_code& error) {
  if (is_early_end(error)) return "Unexpected EOF";
  if (error == asio::error::operation_aborted) return "request cancelled";
  if (error.category() == boost::system::system_category() ||
      error.category() == boost::system::generic_category()) {
    return os::system_error_text(error.value());
  }
  return error.message();
}

std::expected<std::unique_ptr<TlsStream>, TransportError> open_tls_connection(
    const Url& url, const TrustRoots& roots, Cancel cancel,
    std::chrono::milliseconds connect_timeout) {
  const auto& context = roots.context();
  if (!context) {
    return std::unexpected(TransportError{ErrorKind::connection_failed,
                                          "tls connection init failed", context.error()});
  }
  const Host& host = *url.host;
  const std::string port =
      std::to_string(url.port.value_or(default_port(url.scheme).value_or(443)));
  std::unique_ptr<CancellableSocket> socket;
  try {
    socket = std::make_unique<CancellableSocket>(cancel);
  } catch (const std::exception& failure) {
    return std::unexpected(
        TransportError{ErrorKind::connection_failed, "tls connection init failed", failure.what()});
  }

  tcp::resolver resolver(socket->lowest_layer().get_executor());
  boost::system::error_code error;
  const auto addresses =
      resolver.resolve(bare_host(host), port, tcp::resolver::numeric_service, error);
  if (error) {
    return std::unexpected(TransportError{ErrorKind::dns_failed,
                                          "resolve dns name '" + host.text + ":" + port + "'",
                                          error_cause(error)});
  }
  if (addresses.empty()) {
    return std::unexpected(
        TransportError{ErrorKind::dns_failed, "No ip address for " + host.text, ""});
  }
  if (const auto failed = socket->connect(addresses, connect_timeout)) {
    const std::string cause =
        failed == asio::error::timed_out ? "connection timed out" : error_cause(failed);
    return std::unexpected(TransportError{ErrorKind::connection_failed, "Connect error", cause});
  }
  return start_tls(std::move(socket), *context, host);
}

}  // namespace net
