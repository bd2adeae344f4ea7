#pragma once
// System error texts in the form the page classifies: "<message> (os error <n>)".
#include <string>

namespace os {

// The text for an errno value, e.g. "No such file or directory (os error 2)"; on Windows for a
// Windows error code, as Windows words it, e.g. "Access is denied. (os error 5)".
std::string system_error_text(int error_number);

// system_error_text(errno), or of GetLastError() on Windows, for use right after a failed call.
std::string last_error_text();

}  // namespace os
