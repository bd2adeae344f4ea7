#include "net/schannel_trust.hpp"

#include <ws2tcpip.h>

#include <cstddef>
#include <cstring>
#include <memory>
#include <vector>

#include "os/local_memory_win32.hpp"

namespace net {
namespace {

// The same words as OpenSSL's X509_verify_cert_error_string for the same faults.
constexpr std::string_view NO_LOCAL_ISSUER = "unable to get local issuer certificate";
constexpr std::string_view SELF_SIGNED = "self-signed certificate";
constexpr std::string_view SELF_SIGNED_IN_CHAIN = "self-signed certificate in certificate chain";
constexpr std::string_view EXPIRED = "certificate has expired";
constexpr std::string_view NOT_YET_VALID = "certificate is not yet valid";
constexpr std::string_view BAD_SIGNATURE = "certificate signature failure";
constexpr std::string_view BAD_PURPOSE = "unsupported certificate purpose";
constexpr std::string_view INVALID_CA = "invalid CA certificate";
constexpr std::string_view REVOKED = "certificate revoked";
constexpr std::string_view NAME_MISMATCH = "hostname mismatch";
constexpr std::string_view IP_MISMATCH = "IP address mismatch";
constexpr std::string_view NAME_CONSTRAINTS = "permitted subtree violation";
constexpr std::string_view UNSPECIFIED = "unspecified certificate verification error";

// Revocation is not asked for, as in the OpenSSL build; these bits only say so.
constexpr DWORD IGNORED_STATUS = CERT_TRUST_REVOCATION_STATUS_UNKNOWN |
                                 CERT_TRUST_IS_OFFLINE_REVOCATION | CERT_TRUST_IS_NOT_TIME_NESTED;

// fdwChecks of the SSL policy, as wininet.h names them, to leave the policy the name alone.
constexpr DWORD IGNORE_REVOCATION = 0x00000080;
constexpr DWORD IGNORE_UNKNOWN_CA = 0x00000100;
constexpr DWORD IGNORE_WRONG_USAGE = 0x00000200;
constexpr DWORD IGNORE_DATE_INVALID = 0x00002000;

std::string refused(std::string_view reason) {
  return "certificate verify failed: " + std::string(reason);
}

struct ChainFree {
  decltype(CryptFunctions::CertFreeCertificateChain) free = nullptr;
  void operator()(PCCERT_CHAIN_CONTEXT chain) const { free(chain); }
};
using Chain = std::unique_ptr<const CERT_CHAIN_CONTEXT, ChainFree>;

// The address of an IP host in network order: 4 or 16 bytes.
std::optional<std::vector<BYTE>> host_address(const Host& host) {
  if (host.kind == HostKind::ipv4) {
    in_addr address{};
    if (InetPtonA(AF_INET, host.text.c_str(), &address) != 1) return std::nullopt;
    const auto* bytes = reinterpret_cast<const BYTE*>(&address);
    return std::vector<BYTE>(bytes, bytes + sizeof address);
  }
  const std::string bare = host.text.substr(1, host.text.size() - 2);
  in6_addr address{};
  if (InetPtonA(AF_INET6, bare.c_str(), &address) != 1) return std::nullopt;
  const auto* bytes = reinterpret_cast<const BYTE*>(&address);
  return std::vector<BYTE>(bytes, bytes + sizeof address);
}

// Only an iPAddress entry of the subject's alternative names matches an IP host, as in OpenSSL.
bool matches_address(const CryptFunctions& crypt, PCCERT_CONTEXT server, const Host& host) {
  const auto wanted = host_address(host);
  if (!wanted) return false;
  const CERT_INFO* info = server->pCertInfo;
  const CERT_EXTENSION* extension =
      crypt.CertFindExtension(szOID_SUBJECT_ALT_NAME2, info->cExtension, info->rgExtension);
  if (extension == nullptr) return false;
  CERT_ALT_NAME_INFO* names = nullptr;
  DWORD size = 0;
  if (!crypt.CryptDecodeObjectEx(X509_ASN_ENCODING, X509_ALTERNATE_NAME, extension->Value.pbData,
                                 extension->Value.cbData, CRYPT_DECODE_ALLOC_FLAG, nullptr, &names,
                                 &size)) {
    return false;
  }
  const std::unique_ptr<CERT_ALT_NAME_INFO, os::LocalMemoryFree> owned(names);
  bool found = false;
  for (DWORD i = 0; i < names->cAltEntry && !found; ++i) {
    const CERT_ALT_NAME_ENTRY& entry = names->rgAltEntry[i];
    found = entry.dwAltNameChoice == CERT_ALT_NAME_IP_ADDRESS &&
            entry.IPAddress.cbData == wanted->size() &&
            std::memcmp(entry.IPAddress.pbData, wanted->data(), wanted->size()) == 0;
  }
  return found;
}

// The name check alone: every other fault is judged from the chain's own status.
std::optional<std::string> name_refusal(const CryptFunctions& crypt, PCCERT_CHAIN_CONTEXT chain,
                                        const Host& host) {
  std::wstring name;
  for (char c : host.text) name.push_back(static_cast<wchar_t>(static_cast<unsigned char>(c)));
  if (!name.empty() && name.back() == L'.') name.pop_back();
  SSL_EXTRA_CERT_CHAIN_POLICY_PARA ssl{};
  ssl.cbSize = sizeof ssl;
  ssl.dwAuthType = AUTHTYPE_SERVER;
  ssl.fdwChecks = IGNORE_REVOCATION | IGNORE_UNKNOWN_CA | IGNORE_WRONG_USAGE | IGNORE_DATE_INVALID;
  ssl.pwszServerName = name.data();
  CERT_CHAIN_POLICY_PARA para{};
  para.cbSize = sizeof para;
  para.pvExtraPolicyPara = &ssl;
  CERT_CHAIN_POLICY_STATUS status{};
  status.cbSize = sizeof status;
  if (!crypt.CertVerifyCertificateChainPolicy(CERT_CHAIN_POLICY_SSL, chain, &para, &status)) {
    return refused(UNSPECIFIED);
  }
  if (status.dwError == 0) return std::nullopt;
  return refused(static_cast<HRESULT>(status.dwError) == CERT_E_CN_NO_MATCH ? NAME_MISMATCH
                                                                            : UNSPECIFIED);
}

// Signatures and validity periods, from the root down to the server's certificate.
std::optional<std::string> element_refusal(const CryptFunctions& crypt,
                                           const CERT_SIMPLE_CHAIN& simple) {
  for (DWORD i = simple.cElement; i-- > 0;) {
    const CERT_CHAIN_ELEMENT& element = *simple.rgpElement[i];
    const DWORD status = element.TrustStatus.dwErrorStatus;
    if (status & CERT_TRUST_IS_NOT_SIGNATURE_VALID) return refused(BAD_SIGNATURE);
    if (status & CERT_TRUST_IS_NOT_TIME_VALID) {
      const LONG when = crypt.CertVerifyTimeValidity(nullptr, element.pCertContext->pCertInfo);
      return refused(when < 0 ? NOT_YET_VALID : EXPIRED);
    }
  }
  return std::nullopt;
}

}  // namespace

std::expected<ChainTrust, std::string> ChainTrust::from_der(
    std::shared_ptr<const SchannelApi> api, std::span<const CertificateDer> certificates) {
  const CryptFunctions& crypt = api->crypt;
  ChainTrust trust(std::move(api));
  trust.roots_ = std::unique_ptr<void, StoreClose>(
      crypt.CertOpenStore(CERT_STORE_PROV_MEMORY, 0, 0, CERT_STORE_CREATE_NEW_FLAG, nullptr),
      StoreClose{crypt.CertCloseStore});
  if (!trust.roots_) return std::unexpected(std::string("cannot make a certificate store"));
  for (const CertificateDer& der : certificates) {
    if (crypt.CertAddEncodedCertificateToStore(trust.roots_.get(), X509_ASN_ENCODING, der.data(),
                                               static_cast<DWORD>(der.size()),
                                               CERT_STORE_ADD_USE_EXISTING, nullptr)) {
      ++trust.root_count_;
    }
  }

  CERT_CHAIN_ENGINE_CONFIG config{};
  // The size before dwExclusiveFlags: Wine refuses the larger one, Windows takes both.
  config.cbSize = offsetof(CERT_CHAIN_ENGINE_CONFIG, dwExclusiveFlags);
  config.hExclusiveRoot = trust.roots_.get();
  config.dwFlags = CERT_CHAIN_CACHE_ONLY_URL_RETRIEVAL | CERT_CHAIN_DISABLE_AIA;
  HCERTCHAINENGINE engine = nullptr;
  if (!crypt.CertCreateCertificateChainEngine(&config, &engine)) {
    return std::unexpected(std::string("cannot make a certificate chain engine"));
  }
  trust.engine_ =
      std::unique_ptr<void, EngineFree>(engine, EngineFree{crypt.CertFreeCertificateChainEngine});
  return trust;
}

std::optional<std::string> ChainTrust::refusal(PCCERT_CONTEXT server, const Host& host) const {
  const CryptFunctions& crypt = api_->crypt;
  LPSTR usages[] = {const_cast<LPSTR>(szOID_PKIX_KP_SERVER_AUTH)};
  CERT_CHAIN_PARA para{};
  para.cbSize = sizeof para;
  para.RequestedUsage.dwType = USAGE_MATCH_TYPE_AND;
  para.RequestedUsage.Usage.cUsageIdentifier = 1;
  para.RequestedUsage.Usage.rgpszUsageIdentifier = usages;
  PCCERT_CHAIN_CONTEXT made = nullptr;
  if (!crypt.CertGetCertificateChain(engine_.get(), server, nullptr, server->hCertStore, &para,
                                     CERT_CHAIN_CACHE_ONLY_URL_RETRIEVAL, nullptr, &made)) {
    return refused(UNSPECIFIED);
  }
  const Chain chain(made, ChainFree{crypt.CertFreeCertificateChain});
  if (chain->cChain == 0) return refused(UNSPECIFIED);
  const CERT_SIMPLE_CHAIN& simple = *chain->rgpChain[0];
  const DWORD status = chain->TrustStatus.dwErrorStatus;

  // In the order OpenSSL checks: the chain to a trusted root, its constraints, the host, then
  // each certificate's signature and time.
  if (status & CERT_TRUST_IS_PARTIAL_CHAIN) return refused(NO_LOCAL_ISSUER);
  if (status & CERT_TRUST_IS_UNTRUSTED_ROOT) {
    return refused(simple.cElement == 1 ? SELF_SIGNED : SELF_SIGNED_IN_CHAIN);
  }
  if (status & CERT_TRUST_IS_CYCLIC) return refused(UNSPECIFIED);
  if (status & CERT_TRUST_IS_NOT_VALID_FOR_USAGE) return refused(BAD_PURPOSE);
  if (status & CERT_TRUST_INVALID_BASIC_CONSTRAINTS) return refused(INVALID_CA);
  if (status &
      (CERT_TRUST_INVALID_NAME_CONSTRAINTS | CERT_TRUST_HAS_NOT_SUPPORTED_NAME_CONSTRAINT |
       CERT_TRUST_HAS_NOT_DEFINED_NAME_CONSTRAINT | CERT_TRUST_HAS_NOT_PERMITTED_NAME_CONSTRAINT |
       CERT_TRUST_HAS_EXCLUDED_NAME_CONSTRAINT)) {
    return refused(NAME_CONSTRAINTS);
  }
  if (host.kind == HostKind::domain) {
    if (auto mismatch = name_refusal(crypt, chain.get(), host)) return mismatch;
  } else if (!matches_address(crypt, server, host)) {
    return refused(IP_MISMATCH);
  }
  if (status & CERT_TRUST_IS_REVOKED) return refused(REVOKED);
  if (auto element = element_refusal(crypt, simple)) return element;
  if (status & ~IGNORED_STATUS) return refused(UNSPECIFIED);
  return std::nullopt;
}

}  // namespace net
