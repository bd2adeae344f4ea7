#include "net/tls_connection.hpp"

#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include <boost/asio/connect.hpp>
#include <boost/asio/error.hpp>
#include <boost/asio/ssl/error.hpp>
#include <boost/asio/steady_timer.hpp>
#include <exception>

#include "os/error.hpp"

namespace net {
namespace {

namespace asio = boost::asio;
namespace ssl = boost::asio::ssl;
using tcp = boost::asio::ip::tcp;

struct BioFree {
  void operator()(BIO* bio) const { BIO_free(bio); }
};

// Adds every certificate of the PEM text; text between certificates is skipped.
void add_roots(SSL_CTX* context, const std::string& pem) {
  X509_STORE* store = SSL_CTX_get_cert_store(context);
  std::unique_ptr<BIO, BioFree> bio(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())));
  while (X509* cert = PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr)) {
    X509_STORE_add_cert(store, cert);  // a duplicate is refused, which is fine
    X509_free(cert);
  }
  ERR_clear_error();
}

// The host as DNS and certificates know it: no brackets around IPv6, no trailing root dot.
std::string bare_host(const Host& host) {
  std::string text = host.text;
  if (host.kind == HostKind::ipv6) return text.substr(1, text.size() - 2);
  if (host.kind == HostKind::domain && text.size() > 1 && text.back() == '.') text.pop_back();
  return text;
}

std::optional<TransportError> connect_all(TlsConnection& connection,
                                          const tcp::resolver::results_type& addresses,
                                          std::chrono::milliseconds timeout) {
  auto& socket = connection.stream.next_layer();
  boost::system::error_code connect_error = asio::error::would_block;
  bool timed_out = false;
  asio::steady_timer timer(connection.io, timeout);
  asio::async_connect(socket, addresses,
                      [&](const boost::system::error_code& error, const tcp::endpoint&) {
                        connect_error = error;
                        timer.cancel();
                      });
  timer.async_wait([&](const boost::system::error_code& error) {
    if (error || connect_error != asio::error::would_block) return;
    timed_out = true;
    boost::system::error_code ignored;
    socket.close(ignored);
  });
  connection.io.run();
  connection.io.restart();
  if (timed_out)
    return TransportError{ErrorKind::connection_failed, "Connect error", "connection timed out"};
  if (connect_error) {
    return TransportError{ErrorKind::connection_failed, "Connect error",
                          error_cause(connect_error)};
  }
  return std::nullopt;
}

std::optional<TransportError> handshake(TlsConnection& connection, const Host& host,
                                        const TrustRoots& roots) {
  // The session took its settings from the context when it was made; only the store is shared.
  add_roots(connection.tls.native_handle(), roots.pem);
  SSL* session = connection.stream.native_handle();
  SSL_set_min_proto_version(session, TLS1_2_VERSION);
  connection.stream.set_verify_mode(ssl::verify_peer);
  X509_VERIFY_PARAM* check = SSL_get0_param(session);
  const std::string name = bare_host(host);
  bool named = false;
  if (host.kind == HostKind::domain) {
    X509_VERIFY_PARAM_set_hostflags(check, X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS);
    named = SSL_set_tlsext_host_name(session, name.c_str()) == 1 &&
            X509_VERIFY_PARAM_set1_host(check, name.c_str(), name.size()) == 1;
  } else {
    named = X509_VERIFY_PARAM_set1_ip_asc(check, name.c_str()) == 1;
  }
  if (!named) {
    return TransportError{ErrorKind::connection_failed, "tls connection init failed",
                          "cannot check the certificate against the host " + host.text};
  }

  boost::system::error_code error;
  connection.stream.handshake(ssl::stream_base::client, error);
  if (!error) return std::nullopt;
  const long verified = SSL_get_verify_result(session);
  std::string cause = verified != X509_V_OK ? std::string("certificate verify failed: ") +
                                                  X509_verify_cert_error_string(verified)
                                            : error_cause(error);
  return TransportError{ErrorKind::connection_failed, "tls connection init failed",
                        std::move(cause)};
}

}  // namespace

bool is_early_end(const boost::system::error_code& error) {
  return error == asio::error::eof || error == ssl::error::stream_truncated;
}

std::string error_cause(const boost::system::error_code& error) {
  if (is_early_end(error)) return "Unexpected EOF";
  if (error.category() == boost::system::system_category() ||
      error.category() == boost::system::generic_category()) {
    return os::system_error_text(error.value());
  }
  return error.message();
}

std::expected<std::unique_ptr<TlsConnection>, TransportError> open_tls_connection(
    const Url& url, const TrustRoots& roots, std::chrono::milliseconds connect_timeout) {
  const Host& host = *url.host;
  const std::string port =
      std::to_string(url.port.value_or(default_port(url.scheme).value_or(443)));
  std::unique_ptr<TlsConnection> connection;
  try {
    connection = std::make_unique<TlsConnection>();
  } catch (const std::exception& failure) {
    return std::unexpected(
        TransportError{ErrorKind::connection_failed, "tls connection init failed", failure.what()});
  }

  tcp::resolver resolver(connection->io);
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
  if (auto failure = connect_all(*connection, addresses, connect_timeout)) {
    return std::unexpected(std::move(*failure));
  }
  if (auto failure = handshake(*connection, host, roots))
    return std::unexpected(std::move(*failure));
  return connection;
}

}  // namespace net
