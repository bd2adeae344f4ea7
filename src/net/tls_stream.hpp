#pragma once
// The TLS layer of a request's connection, over a CancellableSocket (see cancellable_socket.hpp
// for the layers). One implementation file per platform: tls_stream_openssl.cpp (OpenSSL) and
// tls_stream_schannel.cpp (Windows' Schannel).
// Verification: the chain against the trusted roots, the host name (or IP address) of the URL,
// TLS 1.2 at least. No session is kept or resumed: every connection makes a full handshake.
// A read hands over every whole record already received, up to the buffer, and waits only while
// it has nothing.
#include <algorithm>
#include <boost/asio/buffer.hpp>
#include <boost/system/error_code.hpp>
#include <boost/system/system_error.hpp>
#include <cstddef>
#include <expected>
#include <iterator>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "net/cancellable_socket.hpp"
#include "net/client_error.hpp"
#include "net/http_client.hpp"
#include "net/url.hpp"

namespace net {

// The process's TLS client settings for one set of roots, shared read-only by its connections.
std::expected<std::shared_ptr<TlsContext>, std::string> make_tls_context(
    std::span<const CertificateDer> certificates);

class TlsStream {
 public:
  class Impl;
  explicit TlsStream(std::unique_ptr<Impl> impl);
  TlsStream(const TlsStream&) = delete;
  TlsStream& operator=(const TlsStream&) = delete;
  ~TlsStream();

  std::size_t read_some(boost::asio::mutable_buffer buffer, boost::system::error_code& error);
  std::size_t write_some(boost::asio::const_buffer buffer, boost::system::error_code& error);

  // Beast's stream forms. A sequence of several buffers is written gathered into one piece, so
  // that a request head goes out as one record.
  template <class Buffers>
  std::size_t read_some(const Buffers& buffers, boost::system::error_code& error) {
    for (auto it = boost::asio::buffer_sequence_begin(buffers);
         it != boost::asio::buffer_sequence_end(buffers); ++it) {
      const boost::asio::mutable_buffer buffer(*it);
      if (buffer.size() > 0) return read_some(buffer, error);
    }
    error = {};
    return 0;
  }
  template <class Buffers>
  std::size_t write_some(const Buffers& buffers, boost::system::error_code& error) {
    const std::size_t size = boost::asio::buffer_size(buffers);
    if (std::distance(boost::asio::buffer_sequence_begin(buffers),
                      boost::asio::buffer_sequence_end(buffers)) == 1) {
      return write_some(boost::asio::const_buffer(*boost::asio::buffer_sequence_begin(buffers)),
                        error);
    }
    gathered_.resize(std::min(size, GATHER_LIMIT));
    boost::asio::buffer_copy(boost::asio::buffer(gathered_), buffers);
    return write_some(boost::asio::const_buffer(boost::asio::buffer(gathered_)), error);
  }
  // Only there for Beast's stream checks; the client always passes an error_code.
  template <class Buffers>
  std::size_t read_some(const Buffers& buffers) {
    boost::system::error_code error;
    const std::size_t got = read_some(buffers, error);
    if (error) throw boost::system::system_error(error);
    return got;
  }
  template <class Buffers>
  std::size_t write_some(const Buffers& buffers) {
    boost::system::error_code error;
    const std::size_t put = write_some(buffers, error);
    if (error) throw boost::system::system_error(error);
    return put;
  }

 private:
  static constexpr std::size_t GATHER_LIMIT = 16 * 1024;
  std::unique_ptr<Impl> impl_;
  std::vector<char> gathered_;
};

// The handshake over a connected socket, checked against the context's roots and the host. The
// stream keeps the context alive: a later handshake on the connection checks against it again.
std::expected<std::unique_ptr<TlsStream>, TransportError> start_tls(
    std::unique_ptr<CancellableSocket> socket, std::shared_ptr<TlsContext> context,
    const Host& host);

// The host as DNS and certificates know it: no brackets around IPv6, no trailing root dot.
std::string bare_host(const Host& host);

// The peer ended the TCP connection without closing TLS first.
bool is_tls_truncation(const boost::system::error_code& error);

}  // namespace net
