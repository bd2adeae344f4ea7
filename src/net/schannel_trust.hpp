#pragma once
// Server certificates checked on Windows without the system's roots: an in-memory store of the
// trusted roots, a chain engine that takes its roots from that store only, and the checks of the
// chain and the host, worded as the OpenSSL build words them.
// clang-format off
#include <windows.h>
#include <wincrypt.h>
// clang-format on

#include <expected>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "net/http_client.hpp"
#include "net/url.hpp"

namespace net {

class ChainTrust {
 public:
  // Every certificate given; one that does not parse is skipped.
  static std::expected<ChainTrust, std::string> from_der(
      std::span<const CertificateDer> certificates);

  std::size_t root_count() const { return root_count_; }

  // Why the server's certificate is refused for this host ("certificate verify failed: ..."),
  // or nothing when it is trusted. The certificate's own store holds what the server sent.
  std::optional<std::string> refusal(PCCERT_CONTEXT server, const Host& host) const;

 private:
  struct StoreClose {
    void operator()(HCERTSTORE store) const { CertCloseStore(store, 0); }
  };
  struct EngineFree {
    void operator()(HCERTCHAINENGINE engine) const { CertFreeCertificateChainEngine(engine); }
  };

  ChainTrust() = default;

  // The engine is freed before the store it takes its roots from.
  std::unique_ptr<void, StoreClose> roots_;
  std::unique_ptr<void, EngineFree> engine_;
  std::size_t root_count_ = 0;
};

}  // namespace net
