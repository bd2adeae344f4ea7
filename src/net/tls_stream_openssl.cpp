// The TLS stream on OpenSSL, through Asio's ssl::stream over the cancellable socket.
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include <boost/asio/ssl/context.hpp>
#include <boost/asio/ssl/error.hpp>
#include <boost/asio/ssl/stream.hpp>
#include <exception>

#include "net/tls_connection.hpp"
#include "net/tls_stream.hpp"

namespace net {

namespace ssl = boost::asio::ssl;

class TlsContext {
 public:
  ssl::context tls{ssl::context::tls_client};
};

class TlsStream::Impl {
 public:
  Impl(std::unique_ptr<CancellableSocket> socket, TlsContext& context)
      : socket_(std::move(socket)), stream_(*socket_, context.tls) {}

  ssl::stream<CancellableSocket&>& stream() { return stream_; }

 private:
  std::unique_ptr<CancellableSocket> socket_;
  ssl::stream<CancellableSocket&> stream_;
};

namespace {

struct BioFree {
  void operator()(BIO* bio) const { BIO_free(bio); }
};

// Adds every certificate of the PEM text; text between certificates is skipped.
void add_roots(SSL_CTX* context, std::string_view pem) {
  X509_STORE* store = SSL_CTX_get_cert_store(context);
  std::unique_ptr<BIO, BioFree> bio(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())));
  while (X509* cert = PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr)) {
    X509_STORE_add_cert(store, cert);  // a duplicate is refused, which is fine
    X509_free(cert);
  }
  ERR_clear_error();
}

}  // namespace

std::expected<std::shared_ptr<TlsContext>, std::string> make_tls_context(std::string_view pem) {
  std::shared_ptr<TlsContext> context;
  try {
    context = std::make_shared<TlsContext>();
  } catch (const std::exception& failure) {
    return std::unexpected(std::string(failure.what()));
  }
  SSL_CTX* native = context->tls.native_handle();
  add_roots(native, pem);
  SSL_CTX_set_min_proto_version(native, TLS1_2_VERSION);
  SSL_CTX_set_verify(native, SSL_VERIFY_PEER, nullptr);
  // Each request is a fresh connection with a full handshake: nothing kept to resume.
  SSL_CTX_set_session_cache_mode(native, SSL_SESS_CACHE_OFF);
  SSL_CTX_set_options(native, SSL_OP_NO_TICKET);
  return context;
}

TlsStream::TlsStream(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
TlsStream::~TlsStream() = default;

std::size_t TlsStream::read_some(boost::asio::mutable_buffer buffer,
                                 boost::system::error_code& error) {
  return impl_->stream().read_some(buffer, error);
}

std::size_t TlsStream::write_some(boost::asio::const_buffer buffer,
                                  boost::system::error_code& error) {
  return impl_->stream().write_some(buffer, error);
}

std::expected<std::unique_ptr<TlsStream>, TransportError> start_tls(
    std::unique_ptr<CancellableSocket> socket, TlsContext& context, const Host& host) {
  auto failed = [](std::string cause) {
    return std::unexpected(TransportError{ErrorKind::connection_failed,
                                          "tls connection init failed", std::move(cause)});
  };
  std::unique_ptr<TlsStream::Impl> impl;
  try {
    impl = std::make_unique<TlsStream::Impl>(std::move(socket), context);
  } catch (const std::exception& failure) {
    return failed(failure.what());
  }
  auto& stream = impl->stream();
  SSL* session = stream.native_handle();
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
  if (!named) return failed("cannot check the certificate against the host " + host.text);

  boost::system::error_code error;
  stream.handshake(ssl::stream_base::client, error);
  if (!error) return std::make_unique<TlsStream>(std::move(impl));
  const long verified = SSL_get_verify_result(session);
  if (verified != X509_V_OK) {
    return failed(std::string("certificate verify failed: ") +
                  X509_verify_cert_error_string(verified));
  }
  return failed(error_cause(error));
}

bool is_tls_truncation(const boost::system::error_code& error) {
  return error == ssl::error::stream_truncated;
}

}  // namespace net
