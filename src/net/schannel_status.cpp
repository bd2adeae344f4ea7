#include "net/schannel_status.hpp"

#include <windows.h>

#include "os/error.hpp"

namespace net {
namespace {

struct Worded {
  HRESULT status;
  const char* text;
};

// The codes a TLS client can meet, worded as Windows words them.
constexpr Worded WORDED[] = {
    {SEC_E_INSUFFICIENT_MEMORY, "Not enough memory is available to complete this request."},
    {SEC_E_INVALID_HANDLE, "The handle specified is invalid."},
    {SEC_E_UNSUPPORTED_FUNCTION, "The function requested is not supported."},
    {SEC_E_TARGET_UNKNOWN, "The specified target is unknown or unreachable."},
    {SEC_E_INTERNAL_ERROR, "The Local Security Authority cannot be contacted."},
    {SEC_E_SECPKG_NOT_FOUND, "The requested security package does not exist."},
    {SEC_E_INVALID_TOKEN, "The token supplied to the function is invalid."},
    {SEC_E_NO_CREDENTIALS, "No credentials are available in the security package."},
    {SEC_E_MESSAGE_ALTERED, "The message or signature supplied for verification has been altered."},
    {SEC_E_OUT_OF_SEQUENCE, "The message supplied for verification is out of sequence."},
    {SEC_E_CONTEXT_EXPIRED, "The context has expired and can no longer be used."},
    {SEC_E_INCOMPLETE_MESSAGE,
     "The supplied message is incomplete. The signature was not verified."},
    {SEC_E_BUFFER_TOO_SMALL, "The buffers supplied to a function was too small."},
    {SEC_E_WRONG_PRINCIPAL, "The target principal name is incorrect."},
    {SEC_E_UNTRUSTED_ROOT, "The certificate chain was issued by an authority that is not trusted."},
    {SEC_E_ILLEGAL_MESSAGE, "The message received was unexpected or badly formatted."},
    {SEC_E_CERT_UNKNOWN, "An unknown error occurred while processing the certificate."},
    {SEC_E_CERT_EXPIRED, "The received certificate has expired."},
    {SEC_E_ENCRYPT_FAILURE, "The specified data could not be encrypted."},
    {SEC_E_DECRYPT_FAILURE, "The specified data could not be decrypted."},
    {SEC_E_ALGORITHM_MISMATCH,
     "The client and server cannot communicate, because they do not possess a common "
     "algorithm."},
    {SEC_E_INVALID_PARAMETER, "One or more of the parameters passed to the function was invalid."},
};

}  // namespace

std::string security_status_text(long status) {
  for (const Worded& worded : WORDED) {
    if (worded.status == status) {
      return std::string(worded.text) + " (os error " + std::to_string(status) + ")";
    }
  }
  return os::system_error_text(static_cast<int>(status));
}

}  // namespace net
