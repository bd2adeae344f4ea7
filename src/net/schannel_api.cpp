#include "net/schannel_api.hpp"

#include <exception>

namespace net {
namespace {

template <typename Pointer>
std::expected<void, std::string> take(const os::Library& library, const char* name,
                                      Pointer& function) {
  auto found = os::library_function<Pointer>(library, name);
  if (!found) return std::unexpected(found.error());
  function = *found;
  return {};
}

std::expected<void, std::string> take_crypt_functions(const os::Library& library,
                                                      CryptFunctions& crypt) {
  const std::expected<void, std::string> steps[] = {
      take(library, "CertOpenStore", crypt.CertOpenStore),
      take(library, "CertCloseStore", crypt.CertCloseStore),
      take(library, "CertAddEncodedCertificateToStore", crypt.CertAddEncodedCertificateToStore),
      take(library, "CertCreateCertificateChainEngine", crypt.CertCreateCertificateChainEngine),
      take(library, "CertFreeCertificateChainEngine", crypt.CertFreeCertificateChainEngine),
      take(library, "CertGetCertificateChain", crypt.CertGetCertificateChain),
      take(library, "CertFreeCertificateChain", crypt.CertFreeCertificateChain),
      take(library, "CertVerifyCertificateChainPolicy", crypt.CertVerifyCertificateChainPolicy),
      take(library, "CertVerifyTimeValidity", crypt.CertVerifyTimeValidity),
      take(library, "CertFindExtension", crypt.CertFindExtension),
      take(library, "CryptDecodeObjectEx", crypt.CryptDecodeObjectEx),
      take(library, "CertFreeCertificateContext", crypt.CertFreeCertificateContext),
  };
  for (const auto& step : steps) {
    if (!step) return step;
  }
  return {};
}

// Every entry of the table that the TLS stream calls.
bool complete(const SecurityFunctionTableW& table) {
  return table.AcquireCredentialsHandleW && table.FreeCredentialsHandle &&
         table.InitializeSecurityContextW && table.DeleteSecurityContext &&
         table.QueryContextAttributesW && table.FreeContextBuffer && table.EncryptMessage &&
         table.DecryptMessage;
}

}  // namespace

std::expected<std::shared_ptr<const SchannelApi>, std::string> load_schannel_api() {
  std::shared_ptr<SchannelApi> api;
  try {
    api = std::make_shared<SchannelApi>();
  } catch (const std::exception& failure) {
    return std::unexpected(std::string(failure.what()));
  }
  auto secur32 = os::load_system_library("secur32.dll");
  if (!secur32) return std::unexpected(secur32.error());
  api->secur32 = std::move(*secur32);
  auto crypt32 = os::load_system_library("crypt32.dll");
  if (!crypt32) return std::unexpected(crypt32.error());
  api->crypt32 = std::move(*crypt32);

  const auto init =
      os::library_function<INIT_SECURITY_INTERFACE_W>(api->secur32, "InitSecurityInterfaceW");
  if (!init) return std::unexpected(init.error());
  api->sspi = (*init)();
  if (api->sspi == nullptr || !complete(*api->sspi)) {
    return std::unexpected(std::string("secur32.dll hands over no complete function table"));
  }
  if (auto taken = take_crypt_functions(api->crypt32, api->crypt); !taken) {
    return std::unexpected(taken.error());
  }
  return api;
}

}  // namespace net
