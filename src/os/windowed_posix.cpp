#include "os/windowed.hpp"

namespace os {

// POSIX programs report on standard error already.
void report_runtime_errors_on_stderr() {}

}  // namespace os
