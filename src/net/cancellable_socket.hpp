#pragma once
// The TCP layer under TLS: one connection with its own io_context, whose blocking calls wait as
// asynchronous operations run in slices of POLL_SLICE that look at the request's cancel flag.
//
// Layers of one request's connection, bottom up:
//   CancellableSocket  connect over all addresses under a time-out; read_some and write_some that
//                      block until done, and end with operation_aborted once cancel is requested
//   TlsStream          TLS on that socket, one implementation per platform (tls_stream.hpp)
//   Beast's HTTP       the request written and the response parsed on the TlsStream
// A cancel closes the socket, so every later call on it fails as well.
#include <boost/asio/buffer.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/system/error_code.hpp>
#include <chrono>
#include <cstddef>
#include <optional>

#include "net/http_client.hpp"

namespace net {

inline constexpr std::chrono::milliseconds POLL_SLICE{100};

class CancellableSocket {
 public:
  using lowest_layer_type = boost::asio::ip::tcp::socket;

  explicit CancellableSocket(Cancel cancel);
  CancellableSocket(const CancellableSocket&) = delete;
  CancellableSocket& operator=(const CancellableSocket&) = delete;

  // Tries the addresses in order until one connects, all under one time-out: timed_out when it
  // passes, operation_aborted on cancel, else the last address's failure.
  boost::system::error_code connect(const boost::asio::ip::tcp::resolver::results_type& addresses,
                                    std::chrono::milliseconds timeout);
  // Whatever has arrived (at least one byte), waiting for it without a time-out.
  std::size_t read_some(boost::asio::mutable_buffer buffer, boost::system::error_code& error);
  std::size_t write_some(boost::asio::const_buffer buffer, boost::system::error_code& error);

  // Waits until the socket can be read or written without blocking (for a TLS layer that reads
  // and writes the connected, non-blocking socket itself).
  boost::system::error_code wait(boost::asio::ip::tcp::socket::wait_type type);

  lowest_layer_type& lowest_layer() { return socket_; }
  const lowest_layer_type& lowest_layer() const { return socket_; }

 private:
  // Runs the io_context until `done`; on cancel or at the deadline closes the socket, lets the
  // pending handlers come back aborted and says which of the two it was.
  boost::system::error_code run_until(
      const bool& done, std::optional<std::chrono::steady_clock::time_point> deadline);

  boost::asio::io_context io_{1};
  boost::asio::ip::tcp::socket socket_{io_};
  Cancel cancel_;
};

}  // namespace net
