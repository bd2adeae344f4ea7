#pragma once
// URLs as the WHATWG URL Standard parses and serialises them, so that error texts show URLs the
// way browsers would.
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace net {

// Why a URL cannot be parsed: a short name and a description in words.
struct UrlError {
  std::string_view name;
  std::string_view description;

  bool operator==(const UrlError&) const = default;
};

inline constexpr UrlError EMPTY_HOST{"EmptyHost", "empty host"};
inline constexpr UrlError IDNA_ERROR{"IdnaError", "invalid international domain name"};
inline constexpr UrlError INVALID_PORT{"InvalidPort", "invalid port number"};
inline constexpr UrlError INVALID_IPV4_ADDRESS{"InvalidIpv4Address", "invalid IPv4 address"};
inline constexpr UrlError INVALID_IPV6_ADDRESS{"InvalidIpv6Address", "invalid IPv6 address"};
inline constexpr UrlError INVALID_DOMAIN_CHARACTER{"InvalidDomainCharacter",
                                                   "invalid domain character"};
inline constexpr UrlError RELATIVE_URL_WITHOUT_BASE{"RelativeUrlWithoutBase",
                                                    "relative URL without a base"};
inline constexpr UrlError RELATIVE_URL_WITH_CANNOT_BE_A_BASE_BASE{
    "RelativeUrlWithCannotBeABaseBase", "relative URL with a cannot-be-a-base base"};

enum class HostKind { domain, ipv4, ipv6, opaque, empty };

struct Host {
  HostKind kind = HostKind::empty;
  // Serialised: "example.com", "192.0.2.1", "[2001:db8::1]", an opaque host, or "".
  std::string text;

  bool operator==(const Host&) const = default;
};

struct Url {
  std::string scheme;  // lower case, without ":"
  std::string username;
  std::string password;
  std::optional<Host> host;
  std::optional<std::uint16_t> port;  // never the scheme's default port
  bool has_opaque_path = false;
  std::string opaque_path;        // when has_opaque_path
  std::vector<std::string> path;  // segments, when not has_opaque_path
  std::optional<std::string> query;
  std::optional<std::string> fragment;

  bool operator==(const Url&) const = default;
};

// Parses input on its own (base null) or against base, as a redirect location is.
std::expected<Url, UrlError> parse_url(std::string_view input, const Url* base = nullptr);

std::string serialize(const Url& url);

// The path and the query, as a request line carries them.
std::string request_target(const Url& url);

bool is_special_scheme(std::string_view scheme);
std::optional<std::uint16_t> default_port(std::string_view scheme);

// Parses a host as it stands between "//" and the port; opaque for non-special schemes.
std::expected<Host, UrlError> parse_host(std::string_view input, bool is_opaque);

}  // namespace net
