#include "tests/support/https_server.hpp"

#include <zlib.h>

#include <algorithm>
#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/read_until.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/streambuf.hpp>
#include <boost/asio/write.hpp>
#include <cctype>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <istream>
#include <map>
#include <mutex>
#include <thread>

#include "tests/support/test_certificates.hpp"

namespace test_support {
namespace {

namespace asio = boost::asio;
namespace ssl = boost::asio::ssl;
using tcp = boost::asio::ip::tcp;

constexpr std::size_t MAX_REQUEST_HEAD = 64 * 1024;

bool equal_ignoring_case(std::string_view a, std::string_view b) {
  return std::ranges::equal(a, b, [](char x, char y) {
    return std::tolower(static_cast<unsigned char>(x)) ==
           std::tolower(static_cast<unsigned char>(y));
  });
}

std::string trim(std::string_view text) {
  const auto first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(" \t");
  return std::string(text.substr(first, last - first + 1));
}

const char* reason_phrase(int status) {
  switch (status) {
    case 200:
      return "OK";
    case 204:
      return "No Content";
    case 300:
      return "Multiple Choices";
    case 301:
      return "Moved Permanently";
    case 302:
      return "Found";
    case 303:
      return "See Other";
    case 304:
      return "Not Modified";
    case 307:
      return "Temporary Redirect";
    case 308:
      return "Permanent Redirect";
    case 400:
      return "Bad Request";
    case 403:
      return "Forbidden";
    case 404:
      return "Not Found";
    case 500:
      return "Internal Server Error";
    case 503:
      return "Service Unavailable";
    default:
      return "Status";
  }
}

std::string head(int status, const HeaderFields& headers) {
  std::string text = "HTTP/1.1 " + std::to_string(status) + " " + reason_phrase(status) + "\r\n";
  for (const auto& [name, value] : headers) text += name + ": " + value + "\r\n";
  return text + "\r\n";
}

std::optional<Request> parse_request(std::string_view text) {
  Request request;
  auto line_end = text.find("\r\n");
  if (line_end == std::string_view::npos) return std::nullopt;
  const std::string_view line = text.substr(0, line_end);
  const auto first_space = line.find(' ');
  const auto last_space = line.rfind(' ');
  if (first_space == std::string_view::npos || first_space == last_space) return std::nullopt;
  request.method = line.substr(0, first_space);
  request.target = line.substr(first_space + 1, last_space - first_space - 1);
  request.version = line.substr(last_space + 1);
  text.remove_prefix(line_end + 2);
  while ((line_end = text.find("\r\n")) != std::string_view::npos && line_end > 0) {
    const std::string_view field = text.substr(0, line_end);
    const auto colon = field.find(':');
    if (colon == std::string_view::npos) return std::nullopt;
    request.headers.emplace_back(std::string(field.substr(0, colon)),
                                 trim(field.substr(colon + 1)));
    text.remove_prefix(line_end + 2);
  }
  return request;
}

}  // namespace

std::optional<std::string> Request::header(std::string_view name) const {
  for (const auto& [field, value] : headers) {
    if (equal_ignoring_case(field, name)) return value;
  }
  return std::nullopt;
}

Reply text(int status, std::string body, HeaderFields headers) {
  headers.insert(headers.begin(), {"Content-Length", std::to_string(body.size())});
  return Reply{{head(status, headers) + body}};
}

Reply redirect(int status, std::string location) {
  return Reply{{head(status, {{"Location", std::move(location)}, {"Content-Length", "0"}})}};
}

Reply gzipped(std::string_view body, std::string coding) {
  std::string coded = gzip(body);
  return Reply{{head(200, {{"Content-Encoding", std::move(coding)},
                           {"Content-Length", std::to_string(coded.size())}}) +
                coded}};
}

Reply chunked(const std::vector<std::string>& chunks, HeaderFields headers) {
  headers.insert(headers.begin(), {"Transfer-Encoding", "chunked"});
  Reply reply{{head(200, headers)}};
  for (const auto& chunk : chunks) {
    if (chunk.empty()) continue;  // an empty chunk would end the body early
    char size[32];
    std::snprintf(size, sizeof size, "%zx\r\n", chunk.size());
    reply.pieces.push_back(size + chunk + "\r\n");
  }
  reply.pieces.emplace_back("0\r\n\r\n");
  return reply;
}

Reply truncated(std::string body, std::size_t announced, bool close_notify) {
  Reply reply{{head(200, {{"Content-Length", std::to_string(announced)}}) + body}};
  reply.close_notify = close_notify;
  return reply;
}

Reply raw(std::string bytes) { return Reply{{std::move(bytes)}}; }

std::uint16_t closed_port() {
  asio::io_context io;
  asio::ip::tcp::acceptor acceptor(io, {asio::ip::address_v4::loopback(), 0});
  return acceptor.local_endpoint().port();
}

Reply stall(std::string bytes) {
  Reply reply{{std::move(bytes)}};
  reply.hold_open = true;
  return reply;
}

std::string gzip(std::string_view data) {
  z_stream stream{};
  if (deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) !=
      Z_OK) {
    std::abort();
  }
  std::string out(deflateBound(&stream, static_cast<uLong>(data.size())) + 32, '\0');
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  stream.avail_in = static_cast<uInt>(data.size());
  stream.next_out = reinterpret_cast<Bytef*>(out.data());
  stream.avail_out = static_cast<uInt>(out.size());
  if (deflate(&stream, Z_FINISH) != Z_STREAM_END) std::abort();
  out.resize(stream.total_out);
  deflateEnd(&stream);
  return out;
}

class HttpsServer::Impl {
 public:
  explicit Impl(const ServerIdentity& identity) {
    tls_.use_certificate_chain(asio::buffer(identity.chain_pem));
    tls_.use_private_key(asio::buffer(identity.key_pem), ssl::context::pem);
    acceptor_.open(tcp::v4());
    acceptor_.bind({asio::ip::address_v4::loopback(), 0});
    acceptor_.listen();
    port_ = acceptor_.local_endpoint().port();
    accept_thread_ = std::thread([this] { accept_loop(); });
  }

  ~Impl() {
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
      for (tcp::socket* socket : open_sockets_) {
        boost::system::error_code ignored;
        socket->shutdown(tcp::socket::shutdown_both, ignored);
      }
    }
    stopped_.notify_all();
    // A connection of our own wakes the blocking accept.
    boost::system::error_code ignored;
    tcp::socket waker(io_);
    waker.connect({asio::ip::address_v4::loopback(), port_}, ignored);
    accept_thread_.join();
    for (auto& thread : connection_threads_) thread.join();
  }

  std::uint16_t port() const { return port_; }

  void on(std::string path, Handler handler) {
    std::lock_guard lock(mutex_);
    handlers_[std::move(path)] = std::move(handler);
  }

  std::vector<Request> requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
  }
  void hold_handshakes(bool on) {
    std::lock_guard lock(mutex_);
    hold_handshakes_ = on;
  }
  std::size_t handshakes_held() const {
    std::lock_guard lock(mutex_);
    return handshakes_held_;
  }

 private:
  void accept_loop() {
    while (true) {
      auto socket = std::make_unique<tcp::socket>(io_);
      boost::system::error_code error;
      acceptor_.accept(*socket, error);
      std::lock_guard lock(mutex_);
      if (stopping_) return;
      if (error) continue;
      open_sockets_.push_back(socket.get());
      const bool hold = hold_handshakes_;
      connection_threads_.emplace_back(
          [this, hold, owned = std::move(socket)]() mutable { serve(std::move(owned), hold); });
    }
  }

  void serve(std::unique_ptr<tcp::socket> socket, bool hold) {
    boost::system::error_code error;
    if (hold) {
      std::unique_lock lock(mutex_);
      ++handshakes_held_;
      stopped_.wait(lock, [this] { return stopping_; });
    } else {
      ssl::stream<tcp::socket&> stream(*socket, tls_);
      stream.handshake(ssl::stream_base::server, error);
      if (!error) answer(stream);
    }
    std::lock_guard lock(mutex_);
    std::erase(open_sockets_, socket.get());
    socket->close(error);
  }

  void answer(ssl::stream<tcp::socket&>& stream) {
    boost::system::error_code error;
    asio::streambuf buffer(MAX_REQUEST_HEAD);
    const std::size_t head_size = asio::read_until(stream, buffer, "\r\n\r\n", error);
    if (error) return;
    const std::string head_text(
        asio::buffers_begin(buffer.data()),
        asio::buffers_begin(buffer.data()) + static_cast<std::ptrdiff_t>(head_size));
    const std::optional<Request> request = parse_request(head_text);
    if (!request) return;

    Handler handler;
    {
      std::lock_guard lock(mutex_);
      requests_.push_back(*request);
      const std::string path = request->target.substr(0, request->target.find('?'));
      if (auto found = handlers_.find(path); found != handlers_.end()) handler = found->second;
    }
    const Reply reply = handler ? handler(*request) : text(404, "not found");

    for (std::size_t i = 0; i < reply.pieces.size(); ++i) {
      if (i > 0 && reply.pause.count() > 0 && wait_for_stop(reply.pause)) return;
      asio::write(stream, asio::buffer(reply.pieces[i]), error);
      if (error) return;
    }
    if (reply.hold_open) {
      std::unique_lock lock(mutex_);
      stopped_.wait(lock, [this] { return stopping_; });
      return;
    }
    // Waits for the client's close_notify or its closing the connection.
    if (reply.close_notify) stream.shutdown(error);
  }

  // True when the server stopped during the wait.
  bool wait_for_stop(std::chrono::milliseconds duration) {
    std::unique_lock lock(mutex_);
    return stopped_.wait_for(lock, duration, [this] { return stopping_; });
  }

  asio::io_context io_;
  ssl::context tls_{ssl::context::tls_server};
  tcp::acceptor acceptor_{io_};
  std::uint16_t port_ = 0;
  std::thread accept_thread_;

  mutable std::mutex mutex_;
  std::condition_variable stopped_;
  bool stopping_ = false;
  bool hold_handshakes_ = false;
  std::size_t handshakes_held_ = 0;
  std::map<std::string, Handler> handlers_;
  std::vector<Request> requests_;
  std::vector<tcp::socket*> open_sockets_;
  std::vector<std::thread> connection_threads_;
};

HttpsServer::HttpsServer(Certificate certificate) : HttpsServer(certificate, nullptr) {}

HttpsServer::HttpsServer(Certificate certificate, const CaIdentity& ca)
    : HttpsServer(certificate, &ca) {}

HttpsServer::HttpsServer(Certificate certificate, const CaIdentity* ca) {
  const ServerIdentity identity = make_server_identity(certificate, ca);
  ca_pem_ = identity.ca_pem;
  impl_ = std::make_unique<Impl>(identity);
  port_ = impl_->port();
}

HttpsServer::~HttpsServer() = default;

void HttpsServer::on(std::string path, Handler handler) {
  impl_->on(std::move(path), std::move(handler));
}

void HttpsServer::on(std::string path, Reply reply) {
  impl_->on(std::move(path), [reply = std::move(reply)](const Request&) { return reply; });
}

std::string HttpsServer::url(std::string_view path_and_query) const {
  return "https://127.0.0.1:" + std::to_string(port_) + std::string(path_and_query);
}

std::vector<Request> HttpsServer::requests() const { return impl_->requests(); }
void HttpsServer::hold_handshakes(bool on) { impl_->hold_handshakes(on); }
std::size_t HttpsServer::handshakes_held() const { return impl_->handshakes_held(); }

}  // namespace test_support
