// The Windows client under Wine against the local test server, beside the Linux client: the same
// answers and the same error texts.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "net/http_client.hpp"
#include "tests/support/https_server.hpp"
#include "tests/support/scoped_env.hpp"
#include "tests/support/temp_folder.hpp"
#include "tests/support/tls_refusals.hpp"
#include "tests/wine/probe_process.hpp"
#include "tests/wine/wine_setup.hpp"

namespace {

using test_support::Certificate;
using test_support::HttpsServer;

// fetch-probe's output for the URL.
std::string windows_fetch(const std::string& url) {
  wine_test::ProbeProcess probe({wine_test::windows_program("fetch-probe"), url});
  return probe.run().text;
}

// The same form from the Linux client, trusting the same CA.
std::string linux_fetch(const std::string& url) {
  const net::TrustRoots roots{wine_test::built_in_test_ca().cert_pem};
  auto response = net::get(url, roots);
  if (!response) return "error: " + response.error() + "\n";
  std::string text =
      "ok " + std::to_string(response->status()) + " " + response->final_url() + "\n";
  std::vector<char> buffer(64 * 1024);
  while (true) {
    const auto got = response->read(buffer);
    if (!got) return text + "\nread error: " + got.error() + "\n";
    if (*got == 0) return text;
    text.append(buffer.data(), *got);
  }
}

HttpsServer make_server(Certificate certificate = Certificate::valid) {
  return HttpsServer(certificate, wine_test::built_in_test_ca());
}

TEST(WineHttpsTest, ResponsesAndRedirectsAsOnLinux) {
  HttpsServer server(Certificate::valid, wine_test::built_in_test_ca());
  const std::string long_body(200'000, 'x');
  server.on("/hello", test_support::text(200, "hello body", {{"X-Extra", "1"}}));
  server.on("/long", test_support::text(200, long_body));
  server.on("/chunked", test_support::chunked({"first ", "second ", "third"}));
  server.on("/gzip", test_support::gzipped("a gzip-coded body, a gzip-coded body"));
  server.on("/r1", test_support::redirect(301, "/r2"));
  server.on("/r2", test_support::redirect(302, server.url("/r3")));
  server.on("/r3", test_support::redirect(303, "r4"));
  server.on("/r4", test_support::redirect(307, "/hello"));
  for (int i = 1; i <= 5; ++i) {
    server.on("/s" + std::to_string(i), test_support::redirect(308, "/s" + std::to_string(i + 1)));
  }
  server.on("/s6", test_support::text(200, "never reached"));
  server.on("/to-http", test_support::redirect(302, "http://127.0.0.1:1/hello"));
  server.on("/short", test_support::truncated("only part", 100));
  server.on("/short-no-notify", test_support::truncated("only part", 100, false));
  const std::string base = server.url();

  struct Case {
    std::string path;
    std::string expected;  // with "BASE" for the server's URL up to its port
  };
  const std::vector<Case> cases = {
      {"/hello", "ok 200 BASE/hello\nhello body"},
      {"/long", "ok 200 BASE/long\n" + long_body},
      {"/chunked", "ok 200 BASE/chunked\nfirst second third"},
      {"/gzip", "ok 200 BASE/gzip\na gzip-coded body, a gzip-coded body"},
      {"/r1", "ok 200 BASE/hello\nhello body"},
      {"/s1", "error: BASE/s1: Too Many Redirects: reached max redirects (5)\n"},
      {"/to-http",
       "error: BASE/to-http: Insecure request attempted with https_only set: can't perform non "
       "https request with https_only set\n"},
      {"/missing", "error: BASE/missing: status code 404\n"},
      {"/short",
       "ok 200 BASE/short\nonly part\nread error: connection closed before the response body was "
       "complete\n"},
      {"/short-no-notify",
       "ok 200 BASE/short-no-notify\nonly part\nread error: connection closed before the response "
       "body was complete\n"},
  };
  const std::string origin = base.substr(0, base.size() - 1);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    std::string expected = c.expected;
    for (std::size_t at; (at = expected.find("BASE")) != std::string::npos;) {
      expected.replace(at, 4, origin);
    }
    const std::string url = origin + c.path;
    EXPECT_EQ(windows_fetch(url), expected);
    EXPECT_EQ(linux_fetch(url), expected);
  }
  // Four redirects and the final request; five and the refusal; the http location never asked.
  int hello = 0;
  for (const auto& request : server.requests()) hello += request.target == "/hello" ? 1 : 0;
  EXPECT_EQ(hello, 2 * 2);
}

TEST(WineHttpsTest, RequestHeadAsOnLinux) {
  HttpsServer server = make_server();
  server.on("/head", test_support::text(200, "x"));
  ASSERT_EQ(windows_fetch(server.url("/head?q=1")), "ok 200 " + server.url("/head?q=1") + "\nx");
  ASSERT_EQ(linux_fetch(server.url("/head?q=1")), "ok 200 " + server.url("/head?q=1") + "\nx");
  const auto requests = server.requests();
  ASSERT_EQ(requests.size(), 2u);
  for (const auto& request : requests) {
    EXPECT_EQ(request.method, "GET");
    EXPECT_EQ(request.target, "/head?q=1");
    EXPECT_EQ(request.version, "HTTP/1.1");
  }
  EXPECT_EQ(requests[0].headers, requests[1].headers);
}

TEST(WineHttpsTest, RefusedCertificatesWithTheLinuxTexts) {
  for (const auto& [certificate, host, reason] : test_support::tls_refusals()) {
    SCOPED_TRACE(reason + " at " + host);
    HttpsServer server = make_server(certificate);
    server.on("/", test_support::text(200, "must not be served"));
    const std::string url = "https://" + host + ":" + std::to_string(server.port()) + "/";
    const std::string expected = "error: " + url + test_support::TLS_REFUSAL_PREFIX + reason + "\n";
    EXPECT_EQ(windows_fetch(url), expected);
    EXPECT_EQ(linux_fetch(url), expected);
    EXPECT_TRUE(server.requests().empty());
  }
}

TEST(WineHttpsTest, TrustedChainsAreAccepted) {
  for (Certificate certificate : {Certificate::valid, Certificate::with_intermediate}) {
    HttpsServer server = make_server(certificate);
    server.on("/", test_support::text(200, "trusted"));
    for (const std::string host : {"127.0.0.1", "localhost"}) {
      const std::string url = "https://" + host + ":" + std::to_string(server.port()) + "/";
      EXPECT_EQ(windows_fetch(url), "ok 200 " + url + "\ntrusted");
    }
  }
}

// secur32.dll and crypt32.dll planted beside the program and the client, with Wine told to
// prefer such native DLLs as Windows does for any DLL not on its KnownDLLs list: neither takes
// them, and the client's HTTPS works with the system's.
TEST(WineHttpsTest, PlantedSystemDllsBesideTheProgramsAreNotLoaded) {
  HttpsServer server = make_server();
  server.on("/hello", test_support::text(200, "hello body"));
  test_support::TempFolder folder;
  for (const char* program : {"fetch-probe", "dll-loader", "nolt-bootstrapper"}) {
    std::filesystem::copy_file(wine_test::windows_program(program),
                               folder / (std::string(program) + ".exe"));
  }
  const std::filesystem::path planted =
      std::filesystem::path(wine_test::windows_program("dll-loader")).parent_path() /
      "planted-dll.dll";
  for (const char* name : {"secur32.dll", "crypt32.dll"}) {
    std::filesystem::copy_file(planted, folder / name);
  }
  const char* overrides = std::getenv("WINEDLLOVERRIDES");
  test_support::ScopedEnv env;
  env.set("WINEDLLOVERRIDES", std::string(overrides ? overrides : "") + ";secur32,crypt32=n,b");
  auto marks = [&] {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder.path())) {
      if (entry.path().extension() == ".loaded") names.push_back(entry.path().filename());
    }
    return names;
  };

  // The control: the default search takes both from the folder.
  wine_test::ProbeProcess loader(
      {(folder / "dll-loader.exe").string(), "secur32.dll", "crypt32.dll"});
  EXPECT_EQ(loader.run().exit_code, 0);
  ASSERT_EQ(marks().size(), 2u) << "the planted DLLs are not found by the default search";
  for (const auto& mark : marks()) std::filesystem::remove(folder / mark);

  wine_test::ProbeProcess fetch({(folder / "fetch-probe.exe").string(), server.url("/hello")});
  EXPECT_EQ(fetch.run().text, "ok 200 " + server.url("/hello") + "\nhello body");
  // A windowed start runs up to the window host, which the Windows build lacks, or is refused.
  wine_test::ProbeProcess program({(folder / "nolt-bootstrapper.exe").string()});
  EXPECT_NE(program.run().exit_code, -1);
  EXPECT_EQ(marks(), std::vector<std::string>{});
}

TEST(WineHttpsTest, ConnectionRefusedNamesTheSystemError) {
  HttpsServer server = make_server();
  const std::string url = "https://127.0.0.1:1/";
  const std::string windows = windows_fetch(url);
  EXPECT_TRUE(windows.starts_with("error: " + url + ": Connection Failed: Connect error: "))
      << windows;
  EXPECT_TRUE(windows.ends_with("(os error 10061)\n")) << windows;
}

}  // namespace
