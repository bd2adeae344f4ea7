#include "net/http_client.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "net/builtin_roots_der.hpp"
#include "net/certificate_der.hpp"
#include "net/http_get.hpp"
#include "tests/support/child_process.hpp"
#include "tests/support/https_server.hpp"
#include "tests/support/scoped_env.hpp"
#include "tests/support/tls_refusals.hpp"

namespace net {
namespace {

using test_support::Certificate;
using test_support::eventually;
using test_support::HttpsServer;
namespace ts = test_support;

// The whole body, or the text of the first failure (of the request or of a read).
std::string fetch(const std::string& url, const TrustRoots& roots, std::size_t chunk = 65536,
                  Cancel cancel = {}, std::atomic<std::size_t>* received = nullptr) {
  auto response = get(url, roots, cancel);
  if (!response) return "error: " + response.error();
  std::string body;
  std::vector<char> buffer(chunk);
  while (true) {
    auto got = response->read(buffer);
    if (!got) return "read error: " + got.error() + " after " + body;
    if (*got == 0) return body;
    body.append(buffer.data(), *got);
    if (received) received->store(body.size());
  }
}

struct Case {
  std::string path;
  std::string expected;  // body, or "error: …" / "read error: …" with the URL as "{u}"
};

std::string expand(std::string text, const HttpsServer& server) {
  const std::string origin = server.url("");
  for (std::size_t at; (at = text.find("{u}")) != std::string::npos;) text.replace(at, 3, origin);
  return text;
}

class HttpClient : public ::testing::Test {
 protected:
  TrustRoots roots() const { return {server.ca_pem()}; }
  void run_cases(const std::vector<Case>& cases, std::size_t chunk = 65536) {
    for (const auto& [path, expected] : cases) {
      EXPECT_EQ(fetch(server.url(path), roots(), chunk), expand(expected, server)) << path;
    }
  }

  HttpsServer server;
};

TEST_F(HttpClient, BodiesInTheirFormsArriveDecoded) {
  const std::string big(9 * 1024 * 1024 + 7, 'b');  // beyond Beast's default body limit
  server.on("/plain", ts::text(200, "hello"));
  server.on("/empty", ts::text(200, ""));
  server.on("/gzip", ts::gzipped("zipped body"));
  server.on("/x-gzip", ts::gzipped("x zipped", "x-gzip"));
  server.on("/gzip-case", ts::gzipped("upper", " GZip "));
  server.on("/two-members",
            ts::text(200, ts::gzip("one ") + ts::gzip("two"), {{"Content-Encoding", "gzip"}}));
  server.on("/gzip-empty", ts::text(200, "", {{"Content-Encoding", "gzip"}}));
  server.on("/deflate", ts::text(200, "raw", {{"Content-Encoding", "deflate"}}));
  server.on("/chunked", ts::chunked({"ab", "cd", "ef"}));
  server.on("/gzip-chunked",
            ts::chunked({ts::gzip("chunked zip")}, {{"Content-Encoding", "gzip"}}));
  server.on("/until-close", ts::raw("HTTP/1.1 200 OK\r\n\r\nto the end"));
  server.on("/big", ts::text(200, big));
  server.on("/no-location", ts::text(301, "kept"));
  server.on("/other-3xx", [](const ts::Request&) {
    auto reply = ts::redirect(300, "/plain");
    reply.pieces[0].replace(reply.pieces[0].find("Content-Length: 0"), 17, "Content-Length: 4");
    reply.pieces[0] += "menu";
    return reply;
  });
  server.on("/399", ts::redirect(399, "/plain"));
  server.on("/304", ts::redirect(304, "/plain"));
  server.on("/early-hints", ts::raw("HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 103 Early Hints\r\n"
                                    "Link: </a>\r\n\r\n" +
                                    ts::text(200, "after hints").pieces[0]));
  run_cases({
      {"/plain", "hello"},
      {"/empty", ""},
      {"/gzip", "zipped body"},
      {"/x-gzip", "x zipped"},
      {"/gzip-case", "upper"},
      {"/two-members", "one two"},
      {"/gzip-empty", ""},
      {"/deflate", "raw"},
      {"/chunked", "abcdef"},
      {"/gzip-chunked", "chunked zip"},
      {"/until-close", "to the end"},
      {"/no-location", "kept"},
      {"/other-3xx", "menu"},
      {"/399", ""},
      {"/304", ""},
      {"/early-hints", "after hints"},
  });
  EXPECT_TRUE(fetch(server.url("/big"), roots()) == big) << "the 9 MiB body differs";
  // Reads of a few bytes at a time see the same bodies.
  run_cases({{"/gzip", "zipped body"}, {"/chunked", "abcdef"}, {"/plain", "hello"}}, 3);
}

TEST_F(HttpClient, StatusAndHeadersOfTheResponse) {
  server.on("/h", ts::text(203, "x", {{"X-Twice", "first"}, {"x-twice", "second"}}));
  auto response = get(server.url("/h?q=1"), roots());
  ASSERT_TRUE(response) << response.error();
  EXPECT_EQ(response->status(), 203);
  EXPECT_EQ(response->final_url(), server.url("/h?q=1"));
  EXPECT_EQ(response->header("X-TWICE"), "first");
  EXPECT_EQ(response->header("content-length"), "1");
  EXPECT_EQ(response->header("X-Missing"), std::nullopt);
}

TEST_F(HttpClient, SendsExactlyTheFourHeaderFields) {
  server.on("/h", ts::text(200, ""));
  ASSERT_EQ(fetch(server.url("/h?a=b#frag"), roots()), "");
  const auto requests = server.requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].method, "GET");
  EXPECT_EQ(requests[0].target, "/h?a=b");
  EXPECT_EQ(requests[0].version, "HTTP/1.1");
  const ts::HeaderFields expected = {{"Host", "127.0.0.1:" + std::to_string(server.port())},
                                     {"User-Agent", "nolt-bootstrapper/0.1"},
                                     {"Accept", "*/*"},
                                     {"accept-encoding", "gzip"}};
  EXPECT_EQ(requests[0].headers, expected);
}

TEST_F(HttpClient, ProxySettingsOfTheEnvironmentAreIgnored) {
  server.on("/direct", ts::text(200, "direct"));
  ts::ScopedEnv env;
  const std::string proxy = "http://127.0.0.1:" + std::to_string(ts::closed_port());
  for (const char* name :
       {"https_proxy", "HTTPS_PROXY", "http_proxy", "HTTP_PROXY", "all_proxy", "ALL_PROXY"}) {
    env.set(name, proxy);
  }
  env.set("no_proxy", std::nullopt);
  env.set("NO_PROXY", std::nullopt);
  EXPECT_EQ(fetch(server.url("/direct"), roots()), "direct");
}

TEST_F(HttpClient, Redirects) {
  for (int step = 1; step <= 5; ++step) {
    server.on("/r" + std::to_string(step),
              ts::redirect(step % 2 ? 302 : 307, "r" + std::to_string(step + 1)));
  }
  server.on("/r6", ts::text(200, "end of chain"));
  server.on("/moved", ts::redirect(301, "/r3"));
  for (int status : {301, 302, 303, 307, 308}) {
    server.on("/s" + std::to_string(status),
              ts::redirect(status, "/plain?from=" + std::to_string(status)));
  }
  server.on("/plain", ts::text(200, "plain"));
  server.on("/to-missing", ts::redirect(302, "/missing"));
  server.on("/to-http", ts::redirect(302, "http://127.0.0.1:1/x"));
  server.on("/to-ftp", ts::redirect(302, "ftp://127.0.0.1/x"));
  server.on("/to-bad", ts::redirect(302, "https://[::1/x"));
  server.on("/fifth-without-location", ts::redirect(302, "/r3"));
  server.on("/host-relative",
            ts::redirect(308, "//127.0.0.1:" + std::to_string(server.port()) + "/plain"));
  run_cases({
      {"/r2", "end of chain"},  // four redirects
      {"/moved", "end of chain"},
      {"/s301", "plain"},
      {"/s302", "plain"},
      {"/s303", "plain"},
      {"/s307", "plain"},
      {"/s308", "plain"},
      {"/host-relative", "plain"},
      {"/r1", "error: {u}/r1: Too Many Redirects: reached max redirects (5)"},
      {"/to-missing", "error: {u}/missing: status code 404 (redirected from {u}/to-missing)"},
      {"/to-http",
       "error: {u}/to-http: Insecure request attempted with https_only set: "
       "can't perform non https request with https_only set"},
      {"/to-ftp", "error: {u}/to-ftp: Unknown Scheme"},
      {"/to-bad", "error: {u}/to-bad: Bad URL: Bad redirection: https://[::1/x"},
  });
  // Only the three redirects to the http, ftp and bad locations reached no server.
  const auto requests = server.requests();
  EXPECT_TRUE(
      std::ranges::none_of(requests, [](const ts::Request& r) { return r.target == "/x"; }));
}

TEST_F(HttpClient, FifthRedirectFailsWhateverItHolds) {
  // Four followed redirects, then a 3xx that would be final on its own.
  server.on("/a1", ts::redirect(301, "/a2"));
  server.on("/a2", ts::redirect(301, "/a3"));
  server.on("/a3", ts::redirect(301, "/a4"));
  server.on("/a4", ts::redirect(301, "/a5"));
  server.on("/a5", ts::text(302, "no location here"));
  run_cases({{"/a1", "error: {u}/a1: Too Many Redirects: reached max redirects (5)"},
             {"/a2", "no location here"}});
}

TEST_F(HttpClient, BadResponses) {
  server.on("/404", ts::text(404, "missing"));
  server.on("/500", ts::text(500, "broken"));
  server.on("/garbage-status", ts::raw("HTTQ/1.1 200 OK\r\nContent-Length: 0\r\n\r\n"));
  server.on("/letters-status", ts::raw("HTTP/1.1 2x0 OK\r\nContent-Length: 0\r\n\r\n"));
  server.on("/no-status", ts::raw("hello\r\n\r\n"));
  server.on("/bad-field", ts::raw("HTTP/1.1 200 OK\r\nno colon here\r\n\r\n"));
  server.on("/bad-name", ts::raw("HTTP/1.1 200 OK\r\nBad Name: x\r\n\r\n"));
  server.on("/bad-length", ts::raw("HTTP/1.1 200 OK\r\nContent-Length: 12a\r\n\r\n"));
  server.on("/nothing", ts::raw(""));
  server.on("/half-head", ts::raw("HTTP/1.1 200 OK\r\nContent-Le"));
  run_cases({
      {"/404", "error: {u}/404: status code 404"},
      {"/500", "error: {u}/500: status code 500"},
      {"/garbage-status", "error: {u}/garbage-status: Bad Status"},
      {"/letters-status", "error: {u}/letters-status: Bad Status"},
      {"/no-status", "error: {u}/no-status: Bad Status"},
      {"/bad-field", "error: {u}/bad-field: Bad Header"},
      {"/bad-name", "error: {u}/bad-name: Bad Header"},
      {"/bad-length", "error: {u}/bad-length: Bad Header"},
      {"/nothing", "error: {u}/nothing: Network Error: Unexpected EOF"},
      {"/half-head", "error: {u}/half-head: Network Error: Unexpected EOF"},
  });
}

TEST_F(HttpClient, BodiesThatEndBadlyFailAsReads) {
  const std::string zipped = ts::gzip("a longer text that compresses into a few bytes");
  server.on("/short", ts::truncated("12345", 10));
  server.on("/short-bare", ts::truncated("12345", 10, false));
  server.on("/chunk-cut",
            ts::raw("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n3\r\nabc\r\n"));
  server.on("/bad-chunk", ts::raw("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\n"));
  server.on("/bare-close", [](const ts::Request&) {
    auto reply = ts::raw("HTTP/1.1 200 OK\r\n\r\nno close_notify");
    reply.close_notify = false;
    return reply;
  });
  server.on("/bad-gzip", ts::text(200, "not gzip at all", {{"Content-Encoding", "gzip"}}));
  // Without its 8-byte trailer every byte decodes, but the member never ends.
  server.on("/cut-gzip",
            ts::text(200, zipped.substr(0, zipped.size() - 8), {{"Content-Encoding", "gzip"}}));
  run_cases({
      {"/short", "read error: connection closed before the response body was complete after 12345"},
      {"/short-bare",
       "read error: connection closed before the response body was complete after 12345"},
      {"/chunk-cut",
       "read error: connection closed before the response body was complete after abc"},
      {"/bad-chunk", "read error: invalid response body: bad chunk after "},
      {"/bare-close",
       "read error: connection closed before the response body was complete after no close_notify"},
      {"/bad-gzip", "read error: invalid gzip data: incorrect header check after "},
      {"/cut-gzip",
       "read error: gzip data ended early after a longer text that compresses into a few bytes"},
  });
}

TEST(HttpClientStreaming, ReadsHandOverWhatHasArrived) {
  auto server = std::make_unique<HttpsServer>();
  server->on("/stall", ts::stall("HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nabc"));
  auto paced = ts::chunked({"one", "two", "three"});
  paced.pause = std::chrono::milliseconds(20);
  server->on("/paced", paced);
  EXPECT_EQ(fetch(server->url("/paced"), {server->ca_pem()}), "onetwothree");

  auto response = get(server->url("/stall"), {server->ca_pem()});
  ASSERT_TRUE(response) << response.error();
  std::array<char, 65536> buffer{};
  const auto got = response->read(buffer);
  ASSERT_TRUE(got) << got.error();
  EXPECT_EQ(std::string(buffer.data(), *got), "abc");
  server.reset();  // ends the stalled connection
  const auto rest = response->read(buffer);
  ASSERT_FALSE(rest);
  EXPECT_EQ(rest.error(), "connection closed before the response body was complete");
}

TEST(HttpClientStreaming, AReadTakesEveryRecordAlreadyHereUpToTheBuffer) {
  // 100,000 bytes are about seven TLS records; once they are all here, a read of a 64 KiB
  // buffer must not stop at the first one.
  HttpsServer server;
  server.on("/stops", ts::stall("HTTP/1.1 200 OK\r\nContent-Length: 200000\r\n\r\n" +
                                std::string(100'000, 'r')));
  auto response = get(server.url("/stops"), {server.ca_pem()});
  ASSERT_TRUE(response) << response.error();
  std::this_thread::sleep_for(std::chrono::milliseconds(500));  // lets the bytes arrive
  std::vector<char> buffer(65536);
  std::size_t received = 0;
  std::size_t largest = 0;
  while (received < 100'000) {
    const auto got = response->read(buffer);
    ASSERT_TRUE(got) << got.error();
    ASSERT_GT(*got, 0u);
    received += *got;
    largest = std::max(largest, *got);
  }
  EXPECT_EQ(received, 100'000u);
  EXPECT_GT(largest, 16u * 1024) << "one record per read";
}

TEST_F(HttpClient, InterimResponsesAreSkippedUpToALimit) {
  auto interim = [](int count) {
    std::string heads;
    for (int i = 0; i < count; ++i) heads += "HTTP/1.1 100 Continue\r\n\r\n";
    return heads;
  };
  const std::string final_head = "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok";
  server.on("/twenty",
            ts::raw(interim(19) + "HTTP/1.1 103 Early Hints\r\nLink: </a>\r\n\r\n" + final_head));
  server.on("/twenty-one", ts::raw(interim(21) + final_head));
  // Without a limit the client would wait here for ever.
  server.on("/endless", ts::stall(interim(1000)));
  run_cases({
      {"/twenty", "ok"},
      {"/twenty-one", "error: {u}/twenty-one: Bad Status: more than 20 interim responses"},
      {"/endless", "error: {u}/endless: Bad Status: more than 20 interim responses"},
  });
}

// A request left waiting on the network, cancelled from another thread once `waiting` holds.
struct CancelCase {
  std::string name;
  std::string path;
  std::function<bool(const HttpsServer&, std::size_t received)> waiting;
  std::string expected;  // as fetch() gives it, the URL as "{u}"
};

TEST(HttpClientCancel, EndsEveryWaitWithinASlice) {
  const std::string body_start(70'000, 'x');
  auto requested = [](const HttpsServer& server, std::size_t) {
    return server.requests().size() == 1;
  };
  const std::vector<CancelCase> cases = {
      {"before the request", "/file", [](const HttpsServer&, std::size_t) { return true; },
       "error: {u}/file: Connection Failed: Connect error: request cancelled"},
      {"handshake never answered", "/file",
       [](const HttpsServer& server, std::size_t) { return server.handshakes_held() == 1; },
       "error: {u}/file: Connection Failed: tls connection init failed: request cancelled"},
      {"head never sent", "/silent", requested,
       "error: {u}/silent: Network Error: request cancelled"},
      {"body stops after 70,000 bytes", "/stops",
       [](const HttpsServer&, std::size_t received) { return received == 70'000; },
       "read error: request cancelled after 70000"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto server = std::make_unique<HttpsServer>();
    server->on("/file", ts::text(200, "never served"));
    server->on("/silent", ts::stall());
    server->on("/stops",
               ts::stall("HTTP/1.1 200 OK\r\nContent-Length: 150000\r\n\r\n" + body_start));
    server->hold_handshakes(c.name == "handshake never answered");
    std::atomic<bool> flag{false};
    std::atomic<std::size_t> received{0};
    const std::string url = server->url(c.path);
    auto outcome = std::async(std::launch::async, [&] {
      if (c.name == "before the request") flag.store(true);
      std::string text = fetch(url, {server->ca_pem()}, 65536, Cancel{&flag}, &received);
      // What a read error came after counts by its length.
      if (const auto at = text.find(" after "); at != std::string::npos) {
        text = text.substr(0, at + 7) + std::to_string(text.size() - at - 7);
      }
      return text;
    });
    ASSERT_TRUE(eventually([&] { return c.waiting(*server, received.load()); }));
    flag.store(true);
    const auto cancelled_at = std::chrono::steady_clock::now();
    // The cancel takes one poll slice (0.1 s); the bound leaves room for a loaded machine.
    const bool ended = outcome.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - cancelled_at;
    std::string expected = c.expected;
    if (const auto at = expected.find("{u}"); at != std::string::npos) {
      expected.replace(at, 3, server->url(""));
    }
    if (c.name == "before the request") {
      EXPECT_EQ(server->handshakes_held() + server->requests().size(), 0u);
    }
    if (!ended) {
      ADD_FAILURE() << "still waiting " << took.count() << " s after the cancel";
      server.reset();  // ends the stalled connection, so the request returns
      outcome.wait();
      continue;
    }
    EXPECT_EQ(outcome.get(), expected);
  }
}

TEST(HttpClientTls, RefusedCertificatesNeverReachAHandler) {
  for (const auto& [certificate, host, reason] : ts::tls_refusals()) {
    SCOPED_TRACE(reason + " at " + host);
    HttpsServer server(certificate);
    server.on("/", ts::text(200, "must not be served"));
    const std::string url = "https://" + host + ":" + std::to_string(server.port()) + "/";
    EXPECT_EQ(fetch(url, {server.ca_pem()}), "error: " + url + ts::TLS_REFUSAL_PREFIX + reason);
    EXPECT_TRUE(server.requests().empty());
  }
}

TEST(HttpClientTls, AcceptedChainsAndNames) {
  for (Certificate certificate : {Certificate::valid, Certificate::with_intermediate}) {
    HttpsServer server(certificate);
    server.on("/", ts::text(200, "trusted"));
    const std::string port = std::to_string(server.port());
    // localhost may resolve to ::1 first, where nothing listens: the next address serves.
    for (const std::string host : {"127.0.0.1", "localhost", "LocalHost."}) {
      EXPECT_EQ(fetch("https://" + host + ":" + port + "/", {server.ca_pem()}), "trusted") << host;
    }
  }
}

TEST(HttpClientTls, BuiltInRootsDoNotTrustTheTestCa) {
  HttpsServer server;
  server.on("/", ts::text(200, "x"));
  EXPECT_FALSE(builtin_roots_der().empty());
  EXPECT_EQ(fetch(server.url("/"), builtin_roots()), "error: " + server.url("/") +
                                                         ts::TLS_REFUSAL_PREFIX +
                                                         "unable to get local issuer certificate");
}

TEST(PemCertificates, EachWholeBase64BlockInOrder) {
  const std::string begin = "-----BEGIN CERTIFICATE-----\n";
  const std::string end = "\n-----END CERTIFICATE-----\n";
  const std::vector<std::pair<std::string, std::vector<std::vector<unsigned char>>>> cases = {
      {"Label\n" + begin + "MIIB\nAg==" + end + "between\n" + begin + "MAM=" + end,
       {{0x30, 0x82, 0x01, 0x02}, {0x30, 0x03}}},
      {begin + "MA*M" + end + begin + "MAA=" + end, {{0x30, 0x00}}},  // not base64: skipped
      {begin + "MAM=" + end + begin + "MAA=", {{0x30, 0x03}}},        // no end: not taken
      {"no certificate here", {}},
  };
  for (const auto& [pem, expected] : cases) {
    EXPECT_EQ(certificates_from_pem(pem), expected) << pem;
  }
}

TEST(HttpClientFailures, RequestsThatNeverGetAResponse) {
  const std::string refused_url = "https://127.0.0.1:" + std::to_string(ts::closed_port()) + "/";
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"", "Bad URL: failed to parse URL: RelativeUrlWithoutBase: relative URL without a base"},
      {"https://a b/",
       "Bad URL: failed to parse URL: InvalidDomainCharacter: invalid domain character"},
      {"https://h:99999/", "Bad URL: failed to parse URL: InvalidPort: invalid port number"},
      {"http://Example.com:80/x",
       "http://example.com/x: Insecure request attempted with https_only set: "
       "can't perform non https request with https_only set"},
      {"ftp://example.com/", "ftp://example.com/: Unknown Scheme"},
      {"data:text/plain,x", "data:text/plain,x: Unknown Scheme"},
      {refused_url,
       refused_url + ": Connection Failed: Connect error: Connection refused (os error 111)"},
  };
  for (const auto& [url, expected] : cases) {
    EXPECT_EQ(fetch(url, builtin_roots()), "error: " + expected) << url;
  }
}

TEST(HttpClientFailures, UnknownHostIsADnsFailure) {
  const std::string text = fetch("https://nolt.invalid/x", builtin_roots());
  const std::string prefix =
      "error: https://nolt.invalid/x: Dns Failed: resolve dns name 'nolt.invalid:443': ";
  ASSERT_TRUE(text.starts_with(prefix)) << text;
  EXPECT_GT(text.size(), prefix.size()) << "the cause is missing";
}

// A listener whose backlog is full lets further connection attempts hang.
struct HangingListener {
  HangingListener() {
    acceptor.open(boost::asio::ip::tcp::v4());
    acceptor.bind({boost::asio::ip::address_v4::loopback(), 0});
    acceptor.listen(0);
    // The fillers' connects start at once and are never run to completion.
    for (int i = 0; i < 8; ++i) {
      fillers.emplace_back(io);
      fillers.back().async_connect({boost::asio::ip::address_v4::loopback(), port()},
                                   [](const boost::system::error_code&) {});
    }
  }
  std::uint16_t port() const { return acceptor.local_endpoint().port(); }

  boost::asio::io_context io;
  boost::asio::ip::tcp::acceptor acceptor{io};
  std::vector<boost::asio::ip::tcp::socket> fillers;
};

TEST(HttpClientCancel, EndsAConnectLongBeforeItsTimeOut) {
  HangingListener listener;
  const std::string url = "https://127.0.0.1:" + std::to_string(listener.port()) + "/";
  std::atomic<bool> flag{false};
  auto outcome = std::async(std::launch::async,
                            [&] { return fetch(url, builtin_roots(), 65536, Cancel{&flag}); });
  // Long enough for the connect to be under way; its own time-out is 30 s.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  flag.store(true);
  // One poll slice is enough; the bound leaves room for a loaded machine.
  ASSERT_EQ(outcome.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  EXPECT_EQ(outcome.get(),
            "error: " + url + ": Connection Failed: Connect error: request cancelled");
}

TEST(HttpClientFailures, ConnectTimesOutOverAllAddresses) {
  HangingListener listener;
  const std::string url = "https://127.0.0.1:" + std::to_string(listener.port()) + "/";
  const auto response =
      get_with_connect_timeout(url, builtin_roots(), std::chrono::milliseconds(300));
  ASSERT_FALSE(response);
  EXPECT_EQ(response.error(), url + ": Connection Failed: Connect error: connection timed out");
}

}  // namespace
}  // namespace net
