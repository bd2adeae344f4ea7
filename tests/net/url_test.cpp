#include "net/url.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace net {
namespace {

// A case gives either the serialisation or the name of the parse failure.
struct UrlCase {
  std::string input;
  std::string expected;
};

std::string outcome(const std::expected<Url, UrlError>& parsed) {
  return parsed ? serialize(*parsed) : std::string(parsed.error().name);
}

std::vector<UrlCase> absolute_cases() {
  return {
      {"https://EXAMPLE.com:443/a/./b/../c?q r#f g", "https://example.com/a/c?q%20r#f%20g"},
      {"HTTPS://example.com", "https://example.com/"},
      {"https:\\\\example.com\\a\\b", "https://example.com/a/b"},
      {"https:example.com/x", "https://example.com/x"},
      {"https:///example.com", "https://example.com/"},
      {"https://example.com:8443", "https://example.com:8443/"},
      {"http://example.com:80/", "http://example.com/"},
      {"https://example.com:0443/", "https://example.com/"},
      {"https://example.com:/", "https://example.com/"},
      {" \x01https://example.com/a\tb\n\r ", "https://example.com/ab"},
      {"https://example.com/%7Efoo/\xC3\xA4", "https://example.com/%7Efoo/%C3%A4"},
      {"https://example.com/a%2e/%2E%2e/b", "https://example.com/b"},
      {"https://example.com/a/..", "https://example.com/"},
      {"https://example.com/../../a", "https://example.com/a"},
      {"https://example.com/{}^`\"<>", "https://example.com/%7B%7D%5E%60%22%3C%3E"},
      {"https://example.com/?'a b\"", "https://example.com/?%27a%20b%22"},
      {"https://example.com/#a b`", "https://example.com/#a%20b%60"},
      {"https://example.com/\x7F", "https://example.com/%7F"},
      {"https://user:pa ss@example.com/", "https://user:pa%20ss@example.com/"},
      {"https://a@b@example.com/", "https://a%40b@example.com/"},
      {"https://:@example.com/", "https://example.com/"},
      {"https://M\xC3\xBCnchen.de/", "https://xn--mnchen-3ya.de/"},
      {"https://XN--MNCHEN-3YA.de/", "https://xn--mnchen-3ya.de/"},
      {"https://%65xample.com/", "https://example.com/"},
      {"https://example.com./", "https://example.com./"},
      {"https://0x7f.1/", "https://127.0.0.1/"},
      {"https://2130706433/", "https://127.0.0.1/"},
      {"https://0177.0.0.01/", "https://127.0.0.1/"},
      {"https://127.0.0.1./", "https://127.0.0.1/"},
      {"https://0x/", "https://0.0.0.0/"},
      {"https://1.2.65535/", "https://1.2.255.255/"},
      {"https://[0:0:0:0:0:0:0:1]:8080/", "https://[::1]:8080/"},
      {"https://[2001:DB8:0:0:1:0:0:1]/", "https://[2001:db8::1:0:0:1]/"},
      {"https://[1:0:0:2:0:0:0:3]/", "https://[1:0:0:2::3]/"},
      {"https://[::ffff:192.0.2.1]/", "https://[::ffff:c000:201]/"},
      {"https://[::]/", "https://[::]/"},
      {"data:text/plain,hi there", "data:text/plain,hi there"},
      {"foo://Host/p?q'", "foo://Host/p?q'"},
      {"foo:/.//p", "foo:/.//p"},
      {"file:///C|/x", "file:///C:/x"},
      {"file://localhost/etc", "file:///etc"},
      {"ftp://example.com:21/", "ftp://example.com/"},
  };
}

std::vector<UrlCase> failing_cases() {
  return {
      {"", "RelativeUrlWithoutBase"},
      {"/path", "RelativeUrlWithoutBase"},
      {"example.com/x", "RelativeUrlWithoutBase"},
      {"1https://example.com", "RelativeUrlWithoutBase"},
      {"https://", "EmptyHost"},
      {"https://user@/", "EmptyHost"},
      {"https://:443/", "EmptyHost"},
      {"https://?q", "EmptyHost"},
      {"https://example.com:65536/", "InvalidPort"},
      {"https://example.com:99999999999999999999/", "InvalidPort"},
      {"https://example.com:8a/", "InvalidPort"},
      {"https://1.2.3.256/", "InvalidIpv4Address"},
      {"https://1.2.3.4.5/", "InvalidIpv4Address"},
      {"https://0x100000000/", "InvalidIpv4Address"},
      {"https://256.1.1.1/", "InvalidIpv4Address"},
      {"https://foo.09/", "InvalidIpv4Address"},
      {"https://[1::2::3]/", "InvalidIpv6Address"},
      {"https://[::1/", "InvalidIpv6Address"},
      {"https://[1:2:3:4:5:6:7:8:9]/", "InvalidIpv6Address"},
      {"https://[::1.2.3.256]/", "InvalidIpv6Address"},
      {"https://[g::]/", "InvalidIpv6Address"},
      {"https://exa mple.com/", "InvalidDomainCharacter"},
      {"https://a%2Fb.com/", "InvalidDomainCharacter"},
      {"https://a<b/", "InvalidDomainCharacter"},
      {"https://a%25b/", "InvalidDomainCharacter"},
      {"foo://a<b/", "InvalidDomainCharacter"},
      {"https://\xC3\xBF\xFF.com/", "IdnaError"},
      {"https://xn--a.com/", "IdnaError"},
      {"https://%C2%AD/", "IdnaError"},
  };
}

TEST(UrlParse, AbsoluteUrlsSerialiseAsTheStandardSays) {
  for (const auto& [input, expected] : absolute_cases()) {
    const auto parsed = parse_url(input);
    EXPECT_EQ(outcome(parsed), expected) << input;
    // Serialising is stable: the result parses to itself.
    if (parsed) {
      EXPECT_EQ(outcome(parse_url(serialize(*parsed))), expected) << input;
    }
  }
}

TEST(UrlParse, FailuresNameTheirReason) {
  for (const auto& [input, expected] : failing_cases()) {
    EXPECT_EQ(outcome(parse_url(input)), expected) << input;
  }
}

TEST(UrlParse, FailureDescriptions) {
  EXPECT_EQ(parse_url("/x").error().description, "relative URL without a base");
  EXPECT_EQ(parse_url("https://").error().description, "empty host");
  EXPECT_EQ(parse_url("https://a:x/").error().description, "invalid port number");
  EXPECT_EQ(parse_url("https://1.1.1.300/").error().description, "invalid IPv4 address");
  EXPECT_EQ(parse_url("https://[::1/").error().description, "invalid IPv6 address");
  EXPECT_EQ(parse_url("https://a b/").error().description, "invalid domain character");
  EXPECT_EQ(parse_url("https://xn--a/").error().description, "invalid international domain name");
}

TEST(UrlParse, RedirectLocationsResolveAgainstTheCurrentUrl) {
  const auto base = parse_url("https://example.com:8443/a/b/c?x#frag");
  ASSERT_TRUE(base);
  const std::vector<UrlCase> cases = {
      {"d", "https://example.com:8443/a/b/d"},
      {"../d", "https://example.com:8443/a/d"},
      {"./", "https://example.com:8443/a/b/"},
      {"/d?y", "https://example.com:8443/d?y"},
      {"?y", "https://example.com:8443/a/b/c?y"},
      {"#f", "https://example.com:8443/a/b/c?x#f"},
      {"", "https://example.com:8443/a/b/c?x"},
      {"//other.org/p", "https://other.org/p"},
      {"\\\\other.org\\p", "https://other.org/p"},
      {"https:d", "https://example.com:8443/a/b/d"},
      {"http://other.org", "http://other.org/"},
      {"HTTP://Other.ORG:80/x", "http://other.org/x"},
      {"ftp:x", "ftp://x/"},
      {"//", "EmptyHost"},
      {"https://[", "InvalidIpv6Address"},
      {"//a:b/", "InvalidPort"},
  };
  for (const auto& [input, expected] : cases) {
    EXPECT_EQ(outcome(parse_url(input, &*base)), expected) << input;
  }
}

TEST(UrlParse, RelativeAgainstAnOpaqueBase) {
  const auto base = parse_url("data:text/plain,x");
  ASSERT_TRUE(base);
  EXPECT_EQ(outcome(parse_url("y", &*base)), "RelativeUrlWithCannotBeABaseBase");
  EXPECT_EQ(outcome(parse_url("#y", &*base)), "data:text/plain,x#y");
}

TEST(UrlParse, HostKindsAndRequestTarget) {
  const auto v6 = parse_url("https://[::1]:9/p/q?a=b#c");
  ASSERT_TRUE(v6);
  EXPECT_EQ(v6->host, (Host{HostKind::ipv6, "[::1]"}));
  EXPECT_EQ(v6->port, 9);
  EXPECT_EQ(request_target(*v6), "/p/q?a=b");
  const auto v4 = parse_url("https://0x7f000001");
  ASSERT_TRUE(v4);
  EXPECT_EQ(v4->host, (Host{HostKind::ipv4, "127.0.0.1"}));
  EXPECT_EQ(request_target(*v4), "/");
  const auto name = parse_url("https://Example.COM");
  ASSERT_TRUE(name);
  EXPECT_EQ(name->host, (Host{HostKind::domain, "example.com"}));
}

}  // namespace
}  // namespace net
