// The TLS stream on Windows' Schannel, over the cancellable socket. Schannel is told to accept
// any certificate; the chain and the host are then checked against the trusted roots alone.
#include <algorithm>
#include <boost/asio/error.hpp>
#include <cstring>
#include <exception>
#include <optional>
#include <vector>

#include "net/schannel_api.hpp"
#include "net/schannel_status.hpp"
#include "net/schannel_trust.hpp"
#include "net/tls_connection.hpp"
#include "net/tls_stream.hpp"

namespace net {

namespace asio = boost::asio;
using boost::system::error_code;

class TlsContext {
 public:
  TlsContext(std::shared_ptr<const SchannelApi> schannel, ChainTrust chain_trust)
      : api(std::move(schannel)), trust(std::move(chain_trust)) {}

  std::shared_ptr<const SchannelApi> api;
  ChainTrust trust;
};

namespace {

// A Schannel code as an error: its message is the code's text. Value 1, never a code, stands for
// a TCP end without the peer's TLS close.
constexpr int TRUNCATED = 1;

// Boost's error_category has a protected non-virtual destructor on purpose.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"
class SchannelCategory final : public boost::system::error_category {
 public:
  const char* name() const noexcept override { return "schannel"; }
  std::string message(int value) const override {
    return value == TRUNCATED ? "stream truncated" : security_status_text(value);
  }
};
#pragma GCC diagnostic pop

const boost::system::error_category& schannel_category() {
  static const SchannelCategory category;
  return category;
}

error_code schannel_error(SECURITY_STATUS status) {
  return {static_cast<int>(status), schannel_category()};
}

// The content type of a TLS 1.2 record that carries an alert, readable before decryption.
constexpr unsigned char ALERT_RECORD = 21;

// Room for several records per socket read, so that one stream read can hand over all of them.
constexpr std::size_t RECEIVE_CHUNK = 4 * (16 * 1024 + 512);

constexpr ULONG CONTEXT_REQUEST = ISC_REQ_SEQUENCE_DETECT | ISC_REQ_REPLAY_DETECT |
                                  ISC_REQ_CONFIDENTIALITY | ISC_REQ_ALLOCATE_MEMORY |
                                  ISC_REQ_STREAM | ISC_REQ_EXTENDED_ERROR |
                                  ISC_REQ_MANUAL_CRED_VALIDATION;

std::wstring widened(const std::string& ascii) {
  std::wstring wide;
  for (char c : ascii) wide.push_back(static_cast<wchar_t>(static_cast<unsigned char>(c)));
  return wide;
}

// A token Schannel allocated for the peer.
struct ContextBuffer {
  explicit ContextBuffer(const SecurityFunctionTableW& functions) : sspi(functions) {}
  ContextBuffer(const ContextBuffer&) = delete;
  ContextBuffer& operator=(const ContextBuffer&) = delete;
  ~ContextBuffer() {
    if (buffer.pvBuffer != nullptr) sspi.FreeContextBuffer(buffer.pvBuffer);
  }
  const SecurityFunctionTableW& sspi;
  SecBuffer buffer{0, SECBUFFER_TOKEN, nullptr};
};

// The credentials and the security context each free themselves once they are held.
struct Credentials {
  explicit Credentials(const SecurityFunctionTableW& functions) : sspi(functions) {}
  Credentials(const Credentials&) = delete;
  Credentials& operator=(const Credentials&) = delete;
  ~Credentials() {
    if (held) sspi.FreeCredentialsHandle(&handle);
  }
  const SecurityFunctionTableW& sspi;
  CredHandle handle{};
  bool held = false;
};

struct SecurityContext {
  explicit SecurityContext(const SecurityFunctionTableW& functions) : sspi(functions) {}
  SecurityContext(const SecurityContext&) = delete;
  SecurityContext& operator=(const SecurityContext&) = delete;
  ~SecurityContext() {
    if (held) sspi.DeleteSecurityContext(&handle);
  }
  const SecurityFunctionTableW& sspi;
  CtxtHandle handle{};
  bool held = false;
};

struct CertificateFree {
  decltype(CryptFunctions::CertFreeCertificateContext) free = nullptr;
  void operator()(PCCERT_CONTEXT certificate) const { free(certificate); }
};
using Certificate = std::unique_ptr<const CERT_CONTEXT, CertificateFree>;

}  // namespace

class TlsStream::Impl {
 public:
  Impl(std::shared_ptr<TlsContext> context, std::unique_ptr<CancellableSocket> socket)
      : context_(std::move(context)),
        sspi_(*context_->api->sspi),
        socket_(std::move(socket)),
        credentials_(sspi_),
        security_(sspi_) {}
  Impl(const Impl&) = delete;
  Impl& operator=(const Impl&) = delete;

  // The cause of a failed handshake, or nothing once the peer is verified.
  std::optional<std::string> handshake(const Host& host);
  std::size_t read_some(asio::mutable_buffer out, error_code& error);
  std::size_t write_some(asio::const_buffer data, error_code& error);

 private:
  error_code acquire_credentials();
  // Handshake messages until the context is complete; incoming_ holds what came so far.
  error_code negotiate(bool first);
  // Decrypts the next record into plain_, reading from the socket as needed.
  error_code decrypt_next();
  // Decrypts the next record into plain_ when incoming_ holds all of it; nothing when it does
  // not (yet).
  std::optional<error_code> decrypt_buffered();
  // Copies what plain_ holds into out from `at` on; gives the count copied.
  std::size_t take_plain(asio::mutable_buffer out, std::size_t at);
  // Appends what arrives next to incoming_.
  error_code receive();
  error_code send_all(const char* data, std::size_t size);
  // Keeps only the last `size` bytes of incoming_, the start of the next record.
  void keep_tail(std::size_t size);

  // Holds the libraries: it goes last.
  std::shared_ptr<TlsContext> context_;
  const SecurityFunctionTableW& sspi_;
  std::unique_ptr<CancellableSocket> socket_;
  // The security context goes before the credentials it was made with.
  Credentials credentials_;
  SecurityContext security_;
  std::wstring target_;  // the server name sent for SNI; empty for an address
  SecPkgContext_StreamSizes sizes_{};
  std::vector<char> incoming_;  // received, not yet decrypted
  std::vector<char> plain_;     // decrypted, from plain_at_ not yet handed out
  std::size_t plain_at_ = 0;
  std::vector<char> outgoing_;
  bool peer_closed_ = false;
  // A failure met after bytes were read; reported by the next read, after those bytes.
  std::optional<error_code> pending_error_;
};

error_code TlsStream::Impl::acquire_credentials() {
  // TLS 1.2 and 1.3 as the OpenSSL build; Wine offers only 1.2 of the two.
  TLS_PARAMETERS parameters{};
  parameters.grbitDisabledProtocols =
      ~static_cast<DWORD>(SP_PROT_TLS1_2_CLIENT | SP_PROT_TLS1_3_CLIENT);
  SCH_CREDENTIALS settings{};
  settings.dwVersion = SCH_CREDENTIALS_VERSION;
  settings.dwFlags =
      SCH_CRED_MANUAL_CRED_VALIDATION | SCH_CRED_NO_DEFAULT_CREDS | SCH_USE_STRONG_CRYPTO;
  settings.cTlsParameters = 1;
  settings.pTlsParameters = &parameters;
  wchar_t package[] = UNISP_NAME_W;
  const SECURITY_STATUS status =
      sspi_.AcquireCredentialsHandleW(nullptr, package, SECPKG_CRED_OUTBOUND, nullptr, &settings,
                                      nullptr, nullptr, &credentials_.handle, nullptr);
  if (status != SEC_E_OK) return schannel_error(status);
  credentials_.held = true;
  return {};
}

error_code TlsStream::Impl::negotiate(bool first) {
  bool retried_credentials = false;
  while (true) {
    if (!first && incoming_.empty()) {
      if (auto error = receive()) return error;
    }
    SecBuffer in[2] = {
        {static_cast<ULONG>(incoming_.size()), SECBUFFER_TOKEN, incoming_.data()},
        {0, SECBUFFER_EMPTY, nullptr},
    };
    SecBufferDesc in_list{SECBUFFER_VERSION, 2, in};
    ContextBuffer out(sspi_);
    SecBufferDesc out_list{SECBUFFER_VERSION, 1, &out.buffer};
    ULONG granted = 0;
    SEC_WCHAR* target = target_.empty() ? nullptr : target_.data();
    const SECURITY_STATUS status = sspi_.InitializeSecurityContextW(
        &credentials_.handle, first ? nullptr : &security_.handle, target, CONTEXT_REQUEST, 0, 0,
        first ? nullptr : &in_list, 0, first ? &security_.handle : nullptr, &out_list, &granted,
        nullptr);
    if (first && (status == SEC_I_CONTINUE_NEEDED || status == SEC_E_OK)) security_.held = true;
    first = false;

    // A token goes out on success and, as an alert, on failure.
    if (out.buffer.cbBuffer > 0 && out.buffer.pvBuffer != nullptr) {
      const error_code sent =
          send_all(static_cast<const char*>(out.buffer.pvBuffer), out.buffer.cbBuffer);
      if (sent && (status == SEC_E_OK || status == SEC_I_CONTINUE_NEEDED)) return sent;
    }
    if (status == SEC_E_INCOMPLETE_MESSAGE) {
      if (auto error = receive()) return error;
      continue;
    }
    if (status == SEC_I_INCOMPLETE_CREDENTIALS && !retried_credentials) {
      // The server asks for a client certificate: go on without one.
      retried_credentials = true;
      continue;
    }
    if (status != SEC_E_OK && status != SEC_I_CONTINUE_NEEDED) return schannel_error(status);
    if (in[1].BufferType == SECBUFFER_EXTRA) {
      keep_tail(in[1].cbBuffer);
    } else {
      incoming_.clear();
    }
    if (status == SEC_E_OK) return {};
  }
}

std::optional<std::string> TlsStream::Impl::handshake(const Host& host) {
  // No server name for an address, as in the OpenSSL build.
  if (host.kind == HostKind::domain) target_ = widened(bare_host(host));
  if (auto error = acquire_credentials()) return error_cause(error);
  if (auto error = negotiate(true)) return error_cause(error);
  SECURITY_STATUS status =
      sspi_.QueryContextAttributesW(&security_.handle, SECPKG_ATTR_STREAM_SIZES, &sizes_);
  if (status != SEC_E_OK) return error_cause(schannel_error(status));

  PCCERT_CONTEXT received = nullptr;
  status =
      sspi_.QueryContextAttributesW(&security_.handle, SECPKG_ATTR_REMOTE_CERT_CONTEXT, &received);
  const ChainTrust& trust = context_->trust;
  const Certificate server(received, CertificateFree{trust.crypt().CertFreeCertificateContext});
  if (status != SEC_E_OK || !server) {
    return error_cause(schannel_error(status != SEC_E_OK ? status : SEC_E_CERT_UNKNOWN));
  }
  return trust.refusal(server.get(), host);
}

void TlsStream::Impl::keep_tail(std::size_t size) {
  std::memmove(incoming_.data(), incoming_.data() + incoming_.size() - size, size);
  incoming_.resize(size);
}

error_code TlsStream::Impl::receive() {
  const std::size_t old_size = incoming_.size();
  incoming_.resize(old_size + RECEIVE_CHUNK);
  error_code error;
  const std::size_t got =
      socket_->read_some(asio::buffer(incoming_.data() + old_size, RECEIVE_CHUNK), error);
  incoming_.resize(old_size + got);
  return error;
}

error_code TlsStream::Impl::send_all(const char* data, std::size_t size) {
  while (size > 0) {
    error_code error;
    const std::size_t put = socket_->write_some(asio::buffer(data, size), error);
    if (error) return error;
    data += put;
    size -= put;
  }
  return {};
}

std::optional<error_code> TlsStream::Impl::decrypt_buffered() {
  if (incoming_.empty()) return std::nullopt;
  SecBuffer buffers[4] = {
      {static_cast<ULONG>(incoming_.size()), SECBUFFER_DATA, incoming_.data()},
      {0, SECBUFFER_EMPTY, nullptr},
      {0, SECBUFFER_EMPTY, nullptr},
      {0, SECBUFFER_EMPTY, nullptr},
  };
  SecBufferDesc list{SECBUFFER_VERSION, 4, buffers};
  const bool alert = static_cast<unsigned char>(incoming_.front()) == ALERT_RECORD;
  const SECURITY_STATUS status = sspi_.DecryptMessage(&security_.handle, &list, 0, nullptr);
  if (status == SEC_E_INCOMPLETE_MESSAGE) return std::nullopt;
  if (status != SEC_E_OK && status != SEC_I_CONTEXT_EXPIRED && status != SEC_I_RENEGOTIATE) {
    return schannel_error(status);
  }
  const SecBuffer* data = nullptr;
  const SecBuffer* extra = nullptr;
  for (const SecBuffer& buffer : buffers) {
    if (buffer.BufferType == SECBUFFER_DATA && data == nullptr) data = &buffer;
    if (buffer.BufferType == SECBUFFER_EXTRA && extra == nullptr) extra = &buffer;
  }
  // The record was decrypted in place: take the text before the next record moves down.
  plain_at_ = 0;
  if (data != nullptr) {
    const char* text = static_cast<const char*>(data->pvBuffer);
    plain_.assign(text, text + data->cbBuffer);
  } else {
    plain_.clear();
  }
  if (extra != nullptr) {
    keep_tail(extra->cbBuffer);
  } else {
    incoming_.clear();
  }
  // Wine hands the peer's close_notify over as an empty record, Windows as
  // SEC_I_CONTEXT_EXPIRED.
  if (status == SEC_I_CONTEXT_EXPIRED || (alert && plain_.empty())) peer_closed_ = true;
  // Handshake messages after the handshake (TLS 1.3 tickets, a new key) go back in.
  if (status == SEC_I_RENEGOTIATE) return negotiate(false);
  return error_code{};
}

error_code TlsStream::Impl::decrypt_next() {
  while (true) {
    if (auto decrypted = decrypt_buffered()) return *decrypted;
    if (auto error = receive()) {
      return error == asio::error::eof ? error_code(TRUNCATED, schannel_category()) : error;
    }
  }
}

std::size_t TlsStream::Impl::take_plain(asio::mutable_buffer out, std::size_t at) {
  const std::size_t count = std::min(out.size() - at, plain_.size() - plain_at_);
  std::memcpy(static_cast<char*>(out.data()) + at, plain_.data() + plain_at_, count);
  plain_at_ += count;
  return count;
}

std::size_t TlsStream::Impl::read_some(asio::mutable_buffer out, error_code& error) {
  error = {};
  if (pending_error_) {
    error = *pending_error_;
    return 0;
  }
  if (out.size() == 0) return 0;
  while (plain_at_ == plain_.size()) {
    if (peer_closed_) {
      error = asio::error::eof;
      return 0;
    }
    if ((error = decrypt_next())) return 0;
  }
  std::size_t count = take_plain(out, 0);
  // Whole records already received fill the rest; none is waited for once bytes are in hand.
  while (count < out.size() && !peer_closed_) {
    const auto decrypted = decrypt_buffered();
    if (!decrypted) break;
    if (*decrypted) {
      pending_error_ = *decrypted;
      break;
    }
    count += take_plain(out, count);
  }
  return count;
}

std::size_t TlsStream::Impl::write_some(asio::const_buffer data, error_code& error) {
  error = {};
  const std::size_t count = std::min<std::size_t>(data.size(), sizes_.cbMaximumMessage);
  if (count == 0) return 0;
  outgoing_.resize(sizes_.cbHeader + count + sizes_.cbTrailer);
  char* record = outgoing_.data();
  std::memcpy(record + sizes_.cbHeader, data.data(), count);
  SecBuffer buffers[4] = {
      {sizes_.cbHeader, SECBUFFER_STREAM_HEADER, record},
      {static_cast<ULONG>(count), SECBUFFER_DATA, record + sizes_.cbHeader},
      {sizes_.cbTrailer, SECBUFFER_STREAM_TRAILER, record + sizes_.cbHeader + count},
      {0, SECBUFFER_EMPTY, nullptr},
  };
  SecBufferDesc list{SECBUFFER_VERSION, 4, buffers};
  const SECURITY_STATUS status = sspi_.EncryptMessage(&security_.handle, 0, &list, 0);
  if (status != SEC_E_OK) {
    error = schannel_error(status);
    return 0;
  }
  // The pieces may come back shorter than their room: close the gaps before sending.
  std::size_t size = 0;
  for (int i = 0; i < 3; ++i) {
    std::memmove(record + size, buffers[i].pvBuffer, buffers[i].cbBuffer);
    size += buffers[i].cbBuffer;
  }
  if ((error = send_all(record, size))) return 0;
  return count;
}

std::expected<std::shared_ptr<TlsContext>, std::string> make_tls_context(
    std::span<const CertificateDer> certificates) {
  auto api = load_schannel_api();
  if (!api) return std::unexpected(api.error());
  auto trust = ChainTrust::from_der(*api, certificates);
  if (!trust) return std::unexpected(trust.error());
  try {
    return std::make_shared<TlsContext>(std::move(*api), std::move(*trust));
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
  std::unique_ptr<TlsStream::Impl> impl;
  try {
    impl = std::make_unique<TlsStream::Impl>(std::move(context), std::move(socket));
  } catch (const std::exception& failure) {
    return failed(failure.what());
  }
  if (auto refusal = impl->handshake(host)) return failed(std::move(*refusal));
  return std::make_unique<TlsStream>(std::move(impl));
}

bool is_tls_truncation(const error_code& error) {
  return error == error_code(TRUNCATED, schannel_category());
}

}  // namespace net
