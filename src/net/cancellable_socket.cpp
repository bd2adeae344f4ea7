#include "net/cancellable_socket.hpp"

#include <algorithm>
#include <boost/asio/connect.hpp>
#include <boost/asio/error.hpp>

namespace net {

namespace asio = boost::asio;
using tcp = asio::ip::tcp;
using Clock = std::chrono::steady_clock;

CancellableSocket::CancellableSocket(Cancel cancel) : cancel_(cancel) {}

boost::system::error_code CancellableSocket::run_until(const bool& done,
                                                       std::optional<Clock::time_point> deadline) {
  boost::system::error_code ended;
  while (!done) {
    if (!ended) {
      if (cancel_.requested()) {
        ended = asio::error::operation_aborted;
      } else if (deadline && Clock::now() >= *deadline) {
        ended = asio::error::timed_out;
      }
      // Closing aborts the pending operation; its handler still runs below.
      boost::system::error_code ignored;
      if (ended) socket_.close(ignored);
    }
    auto slice = std::chrono::duration_cast<Clock::duration>(POLL_SLICE);
    if (deadline && !ended) slice = std::clamp(*deadline - Clock::now(), Clock::duration{0}, slice);
    io_.restart();
    io_.run_for(slice);
  }
  return ended;
}

boost::system::error_code CancellableSocket::connect(const tcp::resolver::results_type& addresses,
                                                     std::chrono::milliseconds timeout) {
  if (cancel_.requested()) return asio::error::operation_aborted;
  const Clock::time_point deadline = Clock::now() + timeout;
  boost::system::error_code result;
  bool done = false;
  asio::async_connect(socket_, addresses,
                      [&](const boost::system::error_code& error, const tcp::endpoint&) {
                        result = error;
                        done = true;
                      });
  if (const auto ended = run_until(done, deadline)) return ended;
  if (!result) socket_.non_blocking(true, result);
  return result;
}

boost::system::error_code CancellableSocket::wait(tcp::socket::wait_type type) {
  boost::system::error_code result;
  bool done = false;
  socket_.async_wait(type, [&](const boost::system::error_code& error) {
    result = error;
    done = true;
  });
  if (const auto ended = run_until(done, std::nullopt)) return ended;
  return result;
}

std::size_t CancellableSocket::read_some(asio::mutable_buffer buffer,
                                         boost::system::error_code& error) {
  // The socket is non-blocking: try first, wait only when nothing has arrived.
  while (true) {
    if (cancel_.requested()) {
      error = asio::error::operation_aborted;
      return 0;
    }
    const std::size_t got = socket_.read_some(buffer, error);
    if (error != asio::error::would_block && error != asio::error::try_again) return got;
    if ((error = wait(tcp::socket::wait_read))) return 0;
  }
}

std::size_t CancellableSocket::write_some(asio::const_buffer buffer,
                                          boost::system::error_code& error) {
  while (true) {
    if (cancel_.requested()) {
      error = asio::error::operation_aborted;
      return 0;
    }
    const std::size_t put = socket_.write_some(buffer, error);
    if (error != asio::error::would_block && error != asio::error::try_again) return put;
    if ((error = wait(tcp::socket::wait_write))) return 0;
  }
}

}  // namespace net
