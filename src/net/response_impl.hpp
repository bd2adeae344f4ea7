#pragma once
// A response whose head has been read; the body is pulled from the live connection on demand.
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http/buffer_body.hpp>
#include <boost/beast/http/parser.hpp>
#include <expected>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "net/gzip_decoder.hpp"
#include "net/http_client.hpp"
#include "net/tls_connection.hpp"
#include "net/tls_stream.hpp"

namespace net {

using ResponseParser = boost::beast::http::response_parser<boost::beast::http::buffer_body>;

class Response::Impl {
 public:
  Impl(std::unique_ptr<TlsStream> connection, boost::beast::flat_buffer buffer,
       std::unique_ptr<ResponseParser> parser, std::string final_url);

  const std::string& final_url() const { return final_url_; }
  int status() const;
  std::optional<std::string> header(std::string_view name) const;
  std::expected<std::size_t, std::string> read(std::span<char> out);

 private:
  // Body bytes as they came over the wire, still content-coded.
  std::expected<std::size_t, std::string> read_coded(std::span<char> out);

  std::unique_ptr<TlsStream> connection_;
  boost::beast::flat_buffer buffer_;
  std::unique_ptr<ResponseParser> parser_;
  std::string final_url_;
  std::unique_ptr<GzipDecoder> decoder_;
  // A failure met while bytes came in; reported by the next read, after those bytes.
  std::optional<std::string> pending_error_;
};

// The text of a failed body read.
std::string body_error_text(const boost::system::error_code& error);

}  // namespace net
