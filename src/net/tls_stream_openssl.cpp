// The TLS stream on OpenSSL, straight on the connected non-blocking socket: OpenSSL reads the
// socket itself with read-ahead into a buffer of several records, so that one read hands over
// every record that has arrived (up to the caller's buffer) without a copy through Asio's engine.
// Waits go through the cancellable socket, so a cancel ends them as before.
#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>
#include <sys/socket.h>

#include <boost/asio/error.hpp>
#include <boost/asio/ssl/error.hpp>
#include <cerrno>
#include <cstdint>
#include <exception>
#include <optional>

#include "net/openssl_roots.hpp"
#include "net/tls_connection.hpp"
#include "net/tls_stream.hpp"

namespace net {

namespace asio = boost::asio;
using boost::system::error_code;
using tcp = asio::ip::tcp;

namespace {

struct ContextFree {
  void operator()(SSL_CTX* context) const { SSL_CTX_free(context); }
};
struct SessionFree {
  void operator()(SSL* session) const { SSL_free(session); }
};
struct MethodFree {
  void operator()(BIO_METHOD* method) const { BIO_meth_free(method); }
};

// Four full records, so that one socket read can take what a fast peer has sent.
constexpr std::size_t READ_AHEAD_BYTES = 4 * (16 * 1024 + 512);

// Writes go out with MSG_NOSIGNAL: a peer that has gone away is an EPIPE error, not a signal
// that ends the process (OpenSSL's own socket BIO writes without it).
int socket_write(BIO* bio, const char* data, int size) {
  const int socket = static_cast<int>(reinterpret_cast<std::intptr_t>(BIO_get_data(bio)));
  BIO_clear_retry_flags(bio);
  const ssize_t put = ::send(socket, data, static_cast<std::size_t>(size), MSG_NOSIGNAL);
  if (put < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) {
    BIO_set_retry_write(bio);
  }
  return static_cast<int>(put);
}

long socket_control(BIO*, int command, long, void*) { return command == BIO_CTRL_FLUSH ? 1 : 0; }

const BIO_METHOD* socket_writer_method() {
  static const std::unique_ptr<BIO_METHOD, MethodFree> method = [] {
    std::unique_ptr<BIO_METHOD, MethodFree> made(
        BIO_meth_new(BIO_get_new_index() | BIO_TYPE_SOURCE_SINK, "nolt socket writer"));
    if (made) {
      BIO_meth_set_write(made.get(), socket_write);
      BIO_meth_set_ctrl(made.get(), socket_control);
    }
    return made;
  }();
  return method.get();
}

// What a failed OpenSSL call means, as Asio's SSL stream reported it: the peer's TLS close is
// eof, a TCP end without it stream_truncated, a socket failure the system error, anything else
// the first OpenSSL error in Asio's SSL category (whose message is the reason and library).
error_code session_error(SSL* session, int result) {
  const int reason = SSL_get_error(session, result);
  const int system_error = errno;
  const unsigned long queued = ERR_get_error();
  if (reason == SSL_ERROR_ZERO_RETURN) return asio::error::eof;
  if (queued != 0 && ERR_GET_LIB(queued) == ERR_LIB_SYS) {
    return {ERR_GET_REASON(queued), boost::system::system_category()};
  }
  if (reason == SSL_ERROR_SSL && ERR_GET_REASON(queued) == SSL_R_UNEXPECTED_EOF_WHILE_READING) {
    return asio::ssl::error::stream_truncated;
  }
  if (queued != 0) {
    return {static_cast<int>(queued), asio::error::get_ssl_category()};
  }
  if (reason == SSL_ERROR_SYSCALL && system_error != 0) {
    return {system_error, boost::system::system_category()};
  }
  if (reason == SSL_ERROR_SYSCALL) return asio::ssl::error::stream_truncated;
  return asio::ssl::error::unspecified_system_error;
}

}  // namespace

class TlsContext {
 public:
  TlsContext(std::unique_ptr<SSL_CTX, ContextFree> context,
             std::span<const CertificateDer> certificates)
      : roots(certificates), native(std::move(context)) {
    roots.attach(native.get());
  }

  LazyRoots roots;  // outlives the context, whose store asks it
  std::unique_ptr<SSL_CTX, ContextFree> native;
};

class TlsStream::Impl {
 public:
  Impl(std::shared_ptr<TlsContext> context, std::unique_ptr<CancellableSocket> socket,
       std::unique_ptr<SSL, SessionFree> session)
      : context_(std::move(context)), socket_(std::move(socket)), session_(std::move(session)) {}

  SSL* session() const { return session_.get(); }
  error_code handshake();
  std::size_t read_some(asio::mutable_buffer out, error_code& error);
  std::size_t write_some(asio::const_buffer data, error_code& error);

 private:
  // After a call that did not finish: waits as OpenSSL asks, or gives the failure.
  std::optional<error_code> wait_or_fail(int result);

  // Outlives the session: a renegotiation checks the chain through the context's store, which
  // asks the context's roots.
  std::shared_ptr<TlsContext> context_;
  std::unique_ptr<CancellableSocket> socket_;
  std::unique_ptr<SSL, SessionFree> session_;
  // A failure met after bytes were read; reported by the next read, after those bytes.
  std::optional<error_code> pending_error_;
  // The socket's wait failed (cancel): every later call fails the same way.
  std::optional<error_code> socket_failed_;
};

std::optional<error_code> TlsStream::Impl::wait_or_fail(int result) {
  const int reason = SSL_get_error(session(), result);
  if (reason != SSL_ERROR_WANT_READ && reason != SSL_ERROR_WANT_WRITE) {
    return session_error(session(), result);
  }
  const error_code error = socket_->wait(reason == SSL_ERROR_WANT_READ ? tcp::socket::wait_read
                                                                       : tcp::socket::wait_write);
  if (!error) return std::nullopt;
  // A cancel has closed the socket, whose number may soon name another file: OpenSSL must not
  // touch it again.
  socket_failed_ = error;
  return error;
}

error_code TlsStream::Impl::handshake() {
  while (true) {
    ERR_clear_error();
    errno = 0;
    const int result = SSL_connect(session());
    if (result == 1) return {};
    if (auto failed = wait_or_fail(result)) return *failed;
  }
}

std::size_t TlsStream::Impl::read_some(asio::mutable_buffer out, error_code& error) {
  error = {};
  if (socket_failed_ || pending_error_) {
    error = socket_failed_ ? *socket_failed_ : *pending_error_;
    return 0;
  }
  auto* data = static_cast<char*>(out.data());
  std::size_t count = 0;
  while (count < out.size()) {
    ERR_clear_error();
    errno = 0;
    std::size_t got = 0;
    const int result = SSL_read_ex(session(), data + count, out.size() - count, &got);
    if (result == 1) {
      count += got;
      // Records already read ahead fill the rest; none is waited for once bytes are in hand.
      if (SSL_has_pending(session()) == 0) break;
      continue;
    }
    const int reason = SSL_get_error(session(), result);
    if (count > 0) {
      if (reason != SSL_ERROR_WANT_READ && reason != SSL_ERROR_WANT_WRITE) {
        pending_error_ = session_error(session(), result);
      }
      break;
    }
    if (auto failed = wait_or_fail(result)) {
      error = *failed;
      return 0;
    }
  }
  return count;
}

std::size_t TlsStream::Impl::write_some(asio::const_buffer data, error_code& error) {
  error = {};
  if (socket_failed_) {
    error = *socket_failed_;
    return 0;
  }
  if (data.size() == 0) return 0;
  while (true) {
    ERR_clear_error();
    errno = 0;
    std::size_t put = 0;
    const int result = SSL_write_ex(session(), data.data(), data.size(), &put);
    if (result == 1) return put;
    if (auto failed = wait_or_fail(result)) {
      error = *failed;
      return 0;
    }
  }
}

std::expected<std::shared_ptr<TlsContext>, std::string> make_tls_context(
    std::span<const CertificateDer> certificates) {
  std::unique_ptr<SSL_CTX, ContextFree> native(SSL_CTX_new(TLS_client_method()));
  if (!native) return std::unexpected(std::string("cannot make the TLS settings"));
  SSL_CTX_set_min_proto_version(native.get(), TLS1_2_VERSION);
  SSL_CTX_set_verify(native.get(), SSL_VERIFY_PEER, nullptr);
  // Each request is a fresh connection with a full handshake: nothing kept to resume.
  SSL_CTX_set_session_cache_mode(native.get(), SSL_SESS_CACHE_OFF);
  SSL_CTX_set_options(native.get(), SSL_OP_NO_TICKET | SSL_OP_NO_COMPRESSION);
  SSL_CTX_set_mode(native.get(), SSL_MODE_ENABLE_PARTIAL_WRITE |
                                     SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER | SSL_MODE_AUTO_RETRY);
  SSL_CTX_set_read_ahead(native.get(), 1);
  SSL_CTX_set_default_read_buffer_len(native.get(), READ_AHEAD_BYTES);
  try {
    return std::make_shared<TlsContext>(std::move(native), certificates);
  } catch (const std::exception& failure) {
    return std::unexpected(std::string(failure.what()));
  }
}

TlsStream::TlsStream(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
TlsStream::~TlsStream() = default;

std::size_t TlsStream::read_some(asio::mutable_buffer buffer, error_code& error) {
  return impl_->read_some(buffer, error);
}

std::size_t TlsStream::write_some(asio::const_buffer buffer, error_code& error) {
  return impl_->write_some(buffer, error);
}

std::expected<std::unique_ptr<TlsStream>, TransportError> start_tls(
    std::unique_ptr<CancellableSocket> socket, std::shared_ptr<TlsContext> context,
    const Host& host) {
  auto failed = [](std::string cause) {
    return std::unexpected(TransportError{ErrorKind::connection_failed,
                                          "tls connection init failed", std::move(cause)});
  };
  // OpenSSL sends a flight's records one by one (Asio's engine gathered them): without Nagle's
  // wait for an acknowledgement, the second of them and the request after them leave at once.
  boost::system::error_code ignored;
  socket->lowest_layer().set_option(tcp::no_delay(true), ignored);
  const int descriptor = socket->lowest_layer().native_handle();
  std::unique_ptr<SSL, SessionFree> native(SSL_new(context->native.get()));
  BIO* reader = native ? BIO_new_socket(descriptor, BIO_NOCLOSE) : nullptr;
  BIO* writer = reader != nullptr ? BIO_new(socket_writer_method()) : nullptr;
  if (writer == nullptr) {
    BIO_free(reader);
    return failed("cannot start a TLS session");
  }
  BIO_set_data(writer, reinterpret_cast<void*>(static_cast<std::intptr_t>(descriptor)));
  BIO_set_init(writer, 1);
  SSL_set_bio(native.get(), reader, writer);  // the session owns both from here
  SSL_set_connect_state(native.get());

  SSL* session = native.get();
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

  std::unique_ptr<TlsStream::Impl> impl;
  try {
    impl =
        std::make_unique<TlsStream::Impl>(std::move(context), std::move(socket), std::move(native));
  } catch (const std::exception& failure) {
    return failed(failure.what());
  }
  const error_code error = impl->handshake();
  if (!error) return std::make_unique<TlsStream>(std::move(impl));
  const long verified = SSL_get_verify_result(session);
  if (verified != X509_V_OK) {
    return failed(std::string("certificate verify failed: ") +
                  X509_verify_cert_error_string(verified));
  }
  return failed(error_cause(error));
}

bool is_tls_truncation(const error_code& error) {
  return error == asio::ssl::error::stream_truncated;
}

}  // namespace net
