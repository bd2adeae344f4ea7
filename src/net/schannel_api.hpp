#pragma once
// The Schannel and certificate functions of the system, taken from Secur32 and CRYPT32 at run
// time. Neither is on Windows' KnownDLLs list, so the program does not import them: an import
// would be looked for beside the program first, where anyone can put a DLL of that name.
// The Windows headers depend on this order.
// clang-format off
#include <windows.h>
#include <subauth.h>
#include <wincrypt.h>
#include <schannel.h>
#include <security.h>
// clang-format on

#include <expected>
#include <memory>
#include <string>

#include "os/library_win32.hpp"

namespace net {

// CRYPT32's functions that the program calls, under their own names.
struct CryptFunctions {
  decltype(&::CertOpenStore) CertOpenStore = nullptr;
  decltype(&::CertCloseStore) CertCloseStore = nullptr;
  decltype(&::CertAddEncodedCertificateToStore) CertAddEncodedCertificateToStore = nullptr;
  decltype(&::CertCreateCertificateChainEngine) CertCreateCertificateChainEngine = nullptr;
  decltype(&::CertFreeCertificateChainEngine) CertFreeCertificateChainEngine = nullptr;
  decltype(&::CertGetCertificateChain) CertGetCertificateChain = nullptr;
  decltype(&::CertFreeCertificateChain) CertFreeCertificateChain = nullptr;
  decltype(&::CertVerifyCertificateChainPolicy) CertVerifyCertificateChainPolicy = nullptr;
  decltype(&::CertVerifyTimeValidity) CertVerifyTimeValidity = nullptr;
  decltype(&::CertFindExtension) CertFindExtension = nullptr;
  decltype(&::CryptDecodeObjectEx) CryptDecodeObjectEx = nullptr;
  decltype(&::CertFreeCertificateContext) CertFreeCertificateContext = nullptr;
};

// Both libraries stay loaded while this lives; everything that calls through it holds it.
struct SchannelApi {
  os::Library secur32;
  os::Library crypt32;
  // Secur32 hands over its whole table at once; every entry the program calls is set.
  const SecurityFunctionTableW* sspi = nullptr;
  CryptFunctions crypt;
};

std::expected<std::shared_ptr<const SchannelApi>, std::string> load_schannel_api();

}  // namespace net
