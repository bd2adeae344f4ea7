#pragma once
// A local HTTPS server for tests, with its own test CA made at start-up.
//
//   test_support::HttpsServer server;                       // 127.0.0.1, a free port
//   server.on("/version.json", test_support::text(200, R"({"version":"1"})"));
//   server.on("/a", test_support::redirect(302, "/b"));
//   server.on("/echo", [](const test_support::Request& r) { return test_support::text(200,
//   r.target); }); auto response = net::get(server.url("/version.json"),
//   net::TrustRoots{server.ca_pem()});
//
// Each connection carries one request and gets one reply; an unknown path gets a 404. A reply is
// raw bytes, so a handler can misbehave freely (see the builders below). Handlers run on the
// server's own threads. With a certificate other than valid/with_intermediate, clients that verify
// the chain and name against ca_pem() refuse the handshake and no handler is called.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace test_support {

using HeaderFields = std::vector<std::pair<std::string, std::string>>;

// A request as the server read it.
struct Request {
  std::string method;
  std::string target;  // as sent, query included
  std::string version;
  HeaderFields headers;  // in the order sent, names as sent

  // Case-insensitive; the first field of a name counts.
  std::optional<std::string> header(std::string_view name) const;
};

// What the server writes back: `pieces` in order, each flushed, with `pause` before every piece
// after the first. Then the connection ends, with a TLS close_notify unless `close_notify` is
// false (the TCP connection is just dropped), or stays open until the server stops (`hold_open`).
struct Reply {
  std::vector<std::string> pieces;
  std::chrono::milliseconds pause{0};
  bool hold_open = false;
  bool close_notify = true;
};

// A complete response with Content-Length; `headers` are added after it.
Reply text(int status, std::string body, HeaderFields headers = {});
// A redirect with a Location field and an empty body.
Reply redirect(int status, std::string location);
// The body gzip-coded, with "Content-Encoding: <coding>" and the coded length.
Reply gzipped(std::string_view body, std::string coding = "gzip");
// "Transfer-Encoding: chunked", one chunk per piece (flushed separately), then the last chunk.
Reply chunked(const std::vector<std::string>& chunks, HeaderFields headers = {});
// Announces `announced` bytes, sends `body` (shorter) and ends the connection.
Reply truncated(std::string body, std::size_t announced, bool close_notify = true);
// Exactly these bytes, e.g. a malformed status line or header.
Reply raw(std::string bytes);
// Sends `bytes` (maybe nothing, or a head and part of a body) and then stalls until the server
// stops.
Reply stall(std::string bytes = "");

// gzip coding of data (one member), for handlers and for expected values.
std::string gzip(std::string_view data);

// A port on 127.0.0.1 where nothing listens, found by binding one and letting it go.
std::uint16_t closed_port();

// The server's certificate. The test CA in ca_pem() is the only root clients should be given.
enum class Certificate {
  valid,                 // leaf for 127.0.0.1 and localhost, signed by the test CA
  with_intermediate,     // leaf signed by an intermediate; the server sends both
  expired,               // valid chain and name, validity ended yesterday
  not_yet_valid,         // valid chain and name, validity begins tomorrow
  wrong_host,            // valid chain, issued for wrong.example only
  self_signed,           // leaf signs itself
  unknown_ca,            // signed by a CA that ca_pem() does not hold
  missing_intermediate,  // signed by an intermediate that the server leaves out
};

// A CA made elsewhere, for clients that have it built in (a build's NOLT_EXTRA_ROOTS).
struct CaIdentity {
  std::string cert_pem;
  std::string key_pem;
};

class HttpsServer {
 public:
  using Handler = std::function<Reply(const Request&)>;

  explicit HttpsServer(Certificate certificate = Certificate::valid);
  // The server's certificates are signed by this CA instead of a fresh one.
  HttpsServer(Certificate certificate, const CaIdentity& ca);
  HttpsServer(const HttpsServer&) = delete;
  HttpsServer& operator=(const HttpsServer&) = delete;
  // Stops accepting, ends stalled connections and joins every thread.
  ~HttpsServer();

  // Registers a handler for a path (the target up to "?"); a later one for the same path wins.
  void on(std::string path, Handler handler);
  void on(std::string path, Reply reply);

  std::uint16_t port() const { return port_; }
  // "https://127.0.0.1:<port>" followed by path_and_query.
  std::string url(std::string_view path_and_query = "/") const;
  // The test CA certificate, PEM.
  const std::string& ca_pem() const { return ca_pem_; }
  // Every request read so far (TLS refusals never get here), in arrival order.
  std::vector<Request> requests() const;
  // While on, connections accepted from then on get no handshake: they are held, silent, until
  // the server stops. Connections accepted while it is off are served as usual.
  void hold_handshakes(bool on);
  // How many connections are being held so far.
  std::size_t handshakes_held() const;

  class Impl;

 private:
  HttpsServer(Certificate certificate, const CaIdentity* ca);

  std::unique_ptr<Impl> impl_;
  std::uint16_t port_ = 0;
  std::string ca_pem_;
};

}  // namespace test_support
