#pragma once
// One TLS connection to a URL's host, made afresh for one request: name lookup, a connect over
// all addresses under one time-out, and a handshake that verifies the chain and the host name.
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl/context.hpp>
#include <boost/asio/ssl/stream.hpp>
#include <boost/system/error_code.hpp>
#include <chrono>
#include <expected>
#include <memory>
#include <string>

#include "net/client_error.hpp"
#include "net/http_client.hpp"
#include "net/url.hpp"

namespace net {

struct TlsConnection {
  boost::asio::io_context io;
  boost::asio::ssl::context tls{boost::asio::ssl::context::tls_client};
  boost::asio::ssl::stream<boost::asio::ip::tcp::socket> stream{io, tls};
};

std::expected<std::unique_ptr<TlsConnection>, TransportError> open_tls_connection(
    const Url& url, const TrustRoots& roots, std::chrono::milliseconds connect_timeout);

// What a failed socket or TLS operation reports: the system error text for a system error.
std::string error_cause(const boost::system::error_code& error);

// The connection ended before the peer had said all it meant to.
bool is_early_end(const boost::system::error_code& error);

}  // namespace net
