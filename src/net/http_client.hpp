#pragma once
// HTTPS GET with a pull-style body. One fresh connection per request: no connection or session
// reuse, no proxy, https only, built-in roots, at most four redirects, a 30 s connect time-out and
// no other. A cancel flag, when given, ends any wait of the request (connect, handshake, write,
// read) within about a tenth of a second.
#include <atomic>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace net {

class TlsContext;

// One certificate in DER.
using CertificateDer = std::span<const unsigned char>;

// The trusted roots, decoded once into the TLS settings that every connection made with them
// shares read-only. Certificates that do not parse are skipped.
class TrustRoots {
 public:
  explicit TrustRoots(std::span<const CertificateDer> certificates);
  // Every certificate of the PEM text; not explicit, so that {pem} reads naturally.
  TrustRoots(std::string_view pem);

  // The shared settings, or why they could not be made.
  const std::expected<std::shared_ptr<TlsContext>, std::string>& context() const {
    return context_;
  }

 private:
  std::expected<std::shared_ptr<TlsContext>, std::string> context_;
};

// Cuts a request short: once the flag reads true, its pending and later network waits fail.
struct Cancel {
  const std::atomic<bool>* flag = nullptr;  // none: never cut short

  bool requested() const { return flag != nullptr && flag->load(); }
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
  // error text. A body shorter than its Content-Length is an error, and so is a read that the
  // request's cancel flag cut short.
  std::expected<std::size_t, std::string> read(std::span<char> buffer);

 private:
  std::unique_ptr<Impl> impl_;
};

// A status of 400 or more is an error. Error texts follow the client's two forms.
std::expected<Response, std::string> get(std::string_view url,
                                         const TrustRoots& roots = builtin_roots(),
                                         Cancel cancel = {});

}  // namespace net
