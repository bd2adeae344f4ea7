#pragma once
// One TLS connection to a URL's host, made afresh for one request: name lookup (no time-out), a
// connect over all addresses under one time-out, and a handshake that verifies the chain and the
// host name. The request's cancel flag ends the connect and the handshake, and later reads.
#include <boost/system/error_code.hpp>
#include <chrono>
#include <expected>
#include <memory>
#include <string>

#include "net/client_error.hpp"
#include "net/http_client.hpp"
#include "net/tls_stream.hpp"
#include "net/url.hpp"

namespace net {

std::expected<std::unique_ptr<TlsStream>, TransportError> open_tls_connection(
    const Url& url, const TrustRoots& roots, Cancel cancel,
    std::chrono::milliseconds connect_timeout);

// What a failed socket or TLS operation reports: the system error text for a system error.
std::string error_cause(const boost::system::error_code& error);

// The connection ended before the peer had said all it meant to.
bool is_early_end(const boost::system::error_code& error);

}  // namespace net
