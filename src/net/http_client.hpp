#pragma once
// HTTPS GET with a pull-style body. One fresh client per request: no connection reuse, no proxy,
// https only, built-in roots, at most four redirects, a 30 s connect time-out and no other.
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace net {

// PEM text of the trusted roots.
struct TrustRoots {
  std::string pem;
};

// The ca-certificates bundle embedded at build time, plus NOLT_EXTRA_ROOTS when the build has it.
const TrustRoots& builtin_roots();

class Response {
 public:
  class Impl;
  explicit Response(std::unique_ptr<Impl> impl);
  Response(Response&&) noexcept;
  Response& operator=(Response&&) noexcept;
  ~Response();

  const std::string& final_url() const;
  int status() const;
  // Case-insensitive lookup; the first field of a name counts.
  std::optional<std::string> header(std::string_view name) const;
  // Reads decoded body bytes (gzip and x-gzip undone): the count read, 0 at the end, or the
  // error text. A body shorter than its Content-Length is an error.
  std::expected<std::size_t, std::string> read(std::span<char> buffer);

 private:
  std::unique_ptr<Impl> impl_;
};

// A status of 400 or more is an error. Error texts follow the client's two forms.
std::expected<Response, std::string> get(std::string_view url,
                                         const TrustRoots& roots = builtin_roots());

}  // namespace net
