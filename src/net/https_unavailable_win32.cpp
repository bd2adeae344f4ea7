// The Windows client until its Schannel stream exists: every request that gets as far as a
// connection fails with a clear cause. URL errors are reported as on every platform.
#include "net/client_error.hpp"
#include "net/http_get.hpp"
#include "net/url.hpp"

namespace net {

class Response::Impl {
 public:
  std::string final_url;
};

const TrustRoots& builtin_roots() {
  static const TrustRoots roots{};
  return roots;
}

std::expected<Response, std::string> get(std::string_view url, const TrustRoots& roots) {
  return get_with_connect_timeout(url, roots, CONNECT_TIMEOUT);
}

std::expected<Response, std::string> get_with_connect_timeout(
    std::string_view url, const TrustRoots& /*roots*/, std::chrono::milliseconds /*timeout*/) {
  auto requested = parse_url(url);
  if (!requested) {
    return std::unexpected(transport_error_text(
        std::nullopt,
        {ErrorKind::bad_url, "failed to parse URL: " + std::string(requested.error().name),
         std::string(requested.error().description)}));
  }
  return std::unexpected(transport_error_text(
      serialize(*requested), {ErrorKind::connection_failed, "",
                              "HTTPS is not available in this Windows build (no TLS stream)"}));
}

Response::Response(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
Response::Response(Response&&) noexcept = default;
Response& Response::operator=(Response&&) noexcept = default;
Response::~Response() = default;

const std::string& Response::final_url() const { return impl_->final_url; }
int Response::status() const { return 0; }
std::optional<std::string> Response::header(std::string_view /*name*/) const {
  return std::nullopt;
}
std::expected<std::size_t, std::string> Response::read(std::span<char> /*buffer*/) {
  return std::unexpected("HTTPS is not available in this Windows build (no TLS stream)");
}

}  // namespace net
