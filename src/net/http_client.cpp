#include "net/http_client.hpp"

#include <boost/beast/http/empty_body.hpp>
#include <boost/beast/http/error.hpp>
#include <boost/beast/http/message.hpp>
#include <boost/beast/http/read.hpp>
#include <boost/beast/http/write.hpp>
#include <limits>

#include "net/builtin_roots_der.hpp"
#include "net/certificate_der.hpp"
#include "net/client_error.hpp"
#include "net/http_get.hpp"
#include "net/response_impl.hpp"
#include "net/url.hpp"

namespace net {
namespace {

namespace http = boost::beast::http;

// Large enough for any real response head; the body has no limit.
constexpr std::uint32_t HEADER_LIMIT = 64 * 1024;

struct Head {
  std::unique_ptr<TlsStream> connection;
  boost::beast::flat_buffer buffer;
  std::unique_ptr<ResponseParser> parser;
};

TransportError head_error(const boost::system::error_code& error, const ResponseParser& parser) {
  if (is_early_end(error) || error == http::error::end_of_stream ||
      error == http::error::partial_message) {
    return {ErrorKind::network_error, "", "Unexpected EOF"};
  }
  if (error.category() == http::make_error_code(http::error::bad_field).category()) {
    // The status stays 0 until the whole status line has been read.
    return {parser.get().result_int() == 0 ? ErrorKind::bad_status : ErrorKind::bad_header, "", ""};
  }
  return {ErrorKind::network_error, "", error_cause(error)};
}

std::expected<Head, TransportError> send_get(const Url& url, const TrustRoots& roots, Cancel cancel,
                                             std::chrono::milliseconds connect_timeout) {
  auto connection = open_tls_connection(url, roots, cancel, connect_timeout);
  if (!connection) return std::unexpected(connection.error());
  Head head{std::move(*connection), {}, nullptr};

  http::request<http::empty_body> request{http::verb::get, request_target(url), 11};
  std::string host = url.host->text;
  if (url.port) host += ":" + std::to_string(*url.port);
  request.set("Host", host);
  request.set("User-Agent", boost::beast::string_view(USER_AGENT.data(), USER_AGENT.size()));
  request.set("Accept", "*/*");
  request.set("accept-encoding", "gzip");
  boost::system::error_code error;
  http::write(*head.connection, request, error);
  if (error)
    return std::unexpected(TransportError{ErrorKind::network_error, "", error_cause(error)});

  // Interim responses (100 Continue, 103 Early Hints) come before the real one.
  for (int interim = 0;; ++interim) {
    if (interim > MAX_INTERIM_RESPONSES) {
      return std::unexpected(TransportError{
          ErrorKind::bad_status,
          "more than " + std::to_string(MAX_INTERIM_RESPONSES) + " interim responses", ""});
    }
    head.parser = std::make_unique<ResponseParser>();
    head.parser->header_limit(HEADER_LIMIT);
    // No limit; boost::none would trip over a comparison bug of Boost 1.74.
    head.parser->body_limit(std::numeric_limits<std::uint64_t>::max());
    head.parser->get().result(0);
    http::read_header(*head.connection, head.buffer, *head.parser, error);
    if (error) return std::unexpected(head_error(error, *head.parser));
    const unsigned status = head.parser->get().result_int();
    if (status < 100 || status >= 200 || status == 101) return head;
  }
}

bool is_followed(int status) {
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

}  // namespace

TrustRoots::TrustRoots(std::span<const CertificateDer> certificates)
    : context_(make_tls_context(certificates)) {}

TrustRoots::TrustRoots(std::string_view pem) : context_(std::unexpected(std::string())) {
  const auto owned = certificates_from_pem(pem);
  const std::vector<CertificateDer> certificates(owned.begin(), owned.end());
  context_ = make_tls_context(certificates);
}

const TrustRoots& builtin_roots() {
  static const TrustRoots roots{builtin_roots_der()};
  return roots;
}

std::expected<Response, std::string> get(std::string_view url, const TrustRoots& roots,
                                         Cancel cancel) {
  return get_with_connect_timeout(url, roots, CONNECT_TIMEOUT, cancel);
}

std::expected<Response, std::string> get_with_connect_timeout(std::string_view url,
                                                              const TrustRoots& roots,
                                                              std::chrono::milliseconds timeout,
                                                              Cancel cancel) {
  auto requested = parse_url(url);
  if (!requested) {
    return std::unexpected(transport_error_text(
        std::nullopt,
        {ErrorKind::bad_url, "failed to parse URL: " + std::string(requested.error().name),
         std::string(requested.error().description)}));
  }
  const std::string requested_text = serialize(*requested);
  auto fail = [&](TransportError error) {
    return std::unexpected(transport_error_text(requested_text, error));
  };

  Url current = *requested;
  for (int redirects = 0;;) {
    if (current.scheme == "http") {
      return fail(
          {ErrorKind::insecure_request, "can't perform non https request with https_only set", ""});
    }
    if (current.scheme != "https") return fail({ErrorKind::unknown_scheme, "", ""});

    auto head = send_get(current, roots, cancel, timeout);
    if (!head) return fail(std::move(head.error()));
    const int status = static_cast<int>(head->parser->get().result_int());

    if (status >= 300 && status <= 398) {
      if (redirects == MAX_REDIRECTS) {
        return fail({ErrorKind::too_many_redirects,
                     "reached max redirects (" + std::to_string(MAX_REDIRECTS + 1) + ")", ""});
      }
      const auto location = head->parser->get().find(http::field::location);
      if (location != head->parser->get().end()) {
        const std::string target(location->value());
        auto next = parse_url(target, &current);
        if (!next) return fail({ErrorKind::bad_url, "Bad redirection: " + target, ""});
        if (is_followed(status)) {
          current = std::move(*next);
          ++redirects;
          continue;
        }
      }
    }

    const std::string final_text = serialize(current);
    if (status >= 400) {
      return std::unexpected(status_error_text(
          final_text, status, redirects > 0 ? std::optional(requested_text) : std::nullopt));
    }
    return Response(std::make_unique<Response::Impl>(
        std::move(head->connection), std::move(head->buffer), std::move(head->parser), final_text));
  }
}

}  // namespace net
