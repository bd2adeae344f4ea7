#pragma once
// Server certificates checked on Windows without the system's roots: an in-memory store of the
// trusted roots, a chain engine that takes its roots from that store only, and the checks of the
// chain and the host, worded as the OpenSSL build words them.
#include <expected>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "net/http_client.hpp"
#include "net/schannel_api.hpp"
#include "net/url.hpp"

namespace net {

// Outside the class: a nested one is not default-constructible before the class is complete.
struct StoreClose {
  decltype(CryptFunctions::CertCloseStore) close = nullptr;
  void operator()(HCERTSTORE store) const { close(store, 0); }
};
struct EngineFree {
  decltype(CryptFunctions::CertFreeCertificateChainEngine) free = nullptr;
  void operator()(HCERTCHAINENGINE engine) const { free(engine); }
};

class ChainTrust {
 public:
  // Every certificate given; one that does not parse is skipped.
  static std::expected<ChainTrust, std::string> from_der(
      std::shared_ptr<const SchannelApi> api, std::span<const CertificateDer> certificates);

  const CryptFunctions& crypt() const { return api_->crypt; }

  std::size_t root_count() const { return root_count_; }

  // Why the server's certificate is refused for this host ("certificate verify failed: ..."),
  // or nothing when it is trusted. The certificate's own store holds what the server sent.
  std::optional<std::string> refusal(PCCERT_CONTEXT server, const Host& host) const;

 private:
  explicit ChainTrust(std::shared_ptr<const SchannelApi> api) : api_(std::move(api)) {}

  // The library goes last; the engine is freed before the store it takes its roots from.
  std::shared_ptr<const SchannelApi> api_;
  std::unique_ptr<void, StoreClose> roots_;
  std::unique_ptr<void, EngineFree> engine_;
  std::size_t root_count_ = 0;
};

}  // namespace net
