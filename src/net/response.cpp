#include <boost/beast/http/error.hpp>
#include <boost/beast/http/read.hpp>

#include "net/response_impl.hpp"
#include "os/ascii_text.hpp"
#include "os/error.hpp"

namespace net {
namespace {

namespace http = boost::beast::http;

std::string trimmed_lowercase(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return os::ascii_lowercase(text);
}

}  // namespace

std::string body_error_text(const boost::system::error_code& error) {
  if (is_early_end(error) || error == http::error::partial_message) {
    return "connection closed before the response body was complete";
  }
  if (error.category() == http::make_error_code(http::error::bad_chunk).category()) {
    return "invalid response body: " + error.message();
  }
  return error_cause(error);
}

Response::Impl::Impl(std::unique_ptr<TlsStream> connection, boost::beast::flat_buffer buffer,
                     std::unique_ptr<ResponseParser> parser, std::string final_url)
    : connection_(std::move(connection)),
      buffer_(std::move(buffer)),
      parser_(std::move(parser)),
      final_url_(std::move(final_url)) {
  // read_some asks the socket for the buffer's free room (at least 512 bytes); give it a chunk's
  // worth so that body reads are not cut into 512-byte pieces.
  buffer_.reserve(64 * 1024);
  const auto coding = header("content-encoding");
  if (coding && (trimmed_lowercase(*coding) == "gzip" || trimmed_lowercase(*coding) == "x-gzip")) {
    decoder_ =
        std::make_unique<GzipDecoder>([this](std::span<char> out) { return read_coded(out); });
  }
}

int Response::Impl::status() const { return static_cast<int>(parser_->get().result_int()); }

std::optional<std::string> Response::Impl::header(std::string_view name) const {
  const auto& fields = parser_->get();
  const auto found = fields.find(boost::beast::string_view(name.data(), name.size()));
  if (found == fields.end()) return std::nullopt;
  return std::string(found->value());
}

std::expected<std::size_t, std::string> Response::Impl::read(std::span<char> out) {
  return decoder_ ? decoder_->read(out) : read_coded(out);
}

std::expected<std::size_t, std::string> Response::Impl::read_coded(std::span<char> out) {
  if (pending_error_) return std::unexpected(*pending_error_);
  if (out.empty()) return 0;
  while (!parser_->is_done()) {
    auto& body = parser_->get().body();
    body.data = out.data();
    body.size = out.size();
    boost::system::error_code error;
    // read_some hands over what has arrived instead of waiting for a full buffer.
    http::read_some(*connection_, buffer_, *parser_, error);
    if (error == http::error::need_buffer) error = {};
    const std::size_t got = out.size() - body.size;
    if (error) pending_error_ = body_error_text(error);
    if (got > 0) return got;
    if (pending_error_) return std::unexpected(*pending_error_);
  }
  return 0;
}

Response::Response(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
Response::Response(Response&&) noexcept = default;
Response& Response::operator=(Response&&) noexcept = default;
Response::~Response() = default;

const std::string& Response::final_url() const { return impl_->final_url(); }
int Response::status() const { return impl_->status(); }
std::optional<std::string> Response::header(std::string_view name) const {
  return impl_->header(name);
}
std::expected<std::size_t, std::string> Response::read(std::span<char> buffer) {
  return impl_->read(buffer);
}

}  // namespace net
