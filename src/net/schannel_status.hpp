#pragma once
// Texts for the security-package codes (SECURITY_STATUS) that Schannel calls return, in the
// system error form "<message> (os error <n>)". Windows' own texts, written here because Wine's
// FormatMessage has none for them.
#include <string>

namespace net {

std::string security_status_text(long status);

}  // namespace net
