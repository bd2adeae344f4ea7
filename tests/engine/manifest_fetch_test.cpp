/*
 * Tests fetch_manifest against a local HTTPS server that the client trusts through the server's
 * own CA. The fixture's fetch() requests the version file from the server root and turns the
 * result into either the body or the error's text, so each test registers replies with server.on
 * and compares plain strings. The cases pin the size limit for plain and gzip bodies, lossy text
 * decoding, the redirect cap, and which failures carry the "version.json: URL: " prefix. They also
 * show that an empty body is fetched without complaint and fails only later, in parse_manifest.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/manifest.hpp"
#include "tests/support/https_server.hpp"

namespace {

using test_support::HttpsServer;

class FetchManifest : public testing::Test {
 protected:
  // The body, or the failure's text.
  std::expected<std::string, std::string> fetch() {
    // The fetch is given the server root, not the file's URL; the 404 test shows the request goes
    // to version_url(). Only the error's text is kept, so tests compare whole messages.
    auto text = engine::fetch_manifest(server.url(""), net::TrustRoots{server.ca_pem()});
    if (!text) return std::unexpected(text.error().text);
    return std::move(*text);
  }
  std::string version_url() const { return server.url("/version.json"); }

  HttpsServer server;
};

// A manifest padded with white space to exactly `size` bytes.
std::string manifest_of_size(std::size_t size) {
  // The seed JSON is padded with spaces, which the reader skips, so the padded body still parses.
  // size must be at least the seed's length, or the subtraction wraps around.
  std::string body = R"({"version":"7","files":[{"path":"a","size":1}]})";
  body.append(size - body.size(), ' ');
  return body;
}

TEST_F(FetchManifest, AcceptsExactlyTheLimitAndRefusesOneByteMore) {
  const std::string largest = manifest_of_size(engine::MAX_MANIFEST_BYTES);
  // The limit counts decoded bytes: a gzip of the padded body is far smaller than 10 × 1024 × 1024
  // bytes, yet one byte over is still refused on the gzip pass too.
  for (const bool coded : {false, true}) {
    SCOPED_TRACE(coded ? "gzip" : "plain");
    const auto reply = [&](const std::string& body) {
      return coded ? test_support::gzipped(body) : test_support::text(200, body);
    };
    server.on("/version.json", reply(largest));
    const auto text = fetch();
    ASSERT_TRUE(text) << text.error();
    EXPECT_EQ(*text, largest);
    EXPECT_TRUE(engine::parse_manifest(*text));

    server.on("/version.json", reply(largest + " "));
    // The refusal's text is exactly MANIFEST_TOO_LARGE, with no URL prefix.
    EXPECT_EQ(fetch(), std::unexpected(std::string(engine::MANIFEST_TOO_LARGE)));
  }
  EXPECT_EQ(engine::MANIFEST_TOO_LARGE, "The version file is larger than the 10485760-byte limit.");
}

TEST_F(FetchManifest, EmptyBodyFailsToParseAtTheStart) {
  server.on("/version.json", test_support::text(200, ""));
  const auto text = fetch();
  ASSERT_TRUE(text) << text.error();
  EXPECT_EQ(engine::parse_manifest(*text).error(),
            "version.json parse: EOF while parsing a value at line 1 column 0");
}

TEST_F(FetchManifest, ReplacesInvalidUtf8) {
  // Bytes that are not valid UTF-8 are replaced rather than refused, so the fetch still succeeds.
  server.on("/version.json", test_support::text(200, "\xFF\xFE{\xE2\x82"));
  EXPECT_EQ(fetch(), "\xEF\xBF\xBD\xEF\xBF\xBD{\xEF\xBF\xBD");
}

TEST_F(FetchManifest, RequestFailuresCarryThePrefix) {
  EXPECT_EQ(fetch(), std::unexpected("version.json: " + version_url() + ": status code 404"));

  server.on("/version.json", test_support::redirect(302, "/r1"));
  // Worked count: version.json→r1→r2→r3→r4→r5 is five redirects and fails. Once r4 answers 200,
  // only four redirects are needed, and r4's body comes back.
  for (int hop = 1; hop <= 4; ++hop) {
    server.on("/r" + std::to_string(hop),
              test_support::redirect(302, "/r" + std::to_string(hop + 1)));
  }
  server.on("/r5", test_support::text(200, "{}"));
  EXPECT_EQ(fetch(), std::unexpected("version.json: " + version_url() +
                                     ": Too Many Redirects: reached max redirects (5)"));
  server.on("/r4", test_support::text(200, R"({"version":"4","files":[]})"));
  EXPECT_EQ(fetch(), R"({"version":"4","files":[]})");
}

TEST_F(FetchManifest, AnUnfollowedRedirectIsTheVersionFile) {
  // A 300 status is neither followed nor treated as an error here; its empty body is returned as
  // the file's text.
  server.on("/version.json", test_support::text(300, ""));
  const auto text = fetch();
  ASSERT_TRUE(text) << text.error();
  EXPECT_EQ(*text, "");
}

TEST_F(FetchManifest, ReadFailuresHaveNoPrefix) {
  // The reply promises 100 bytes but closes after the short body. The failure comes from reading,
  // and its text has no "version.json: URL: " prefix.
  server.on("/version.json", test_support::truncated(R"({"version")", 100));
  const auto text = fetch();
  ASSERT_FALSE(text);
  EXPECT_EQ(text.error(), "connection closed before the response body was complete");
}

}  // namespace
