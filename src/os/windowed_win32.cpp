#include <stdlib.h>

#include "os/windowed.hpp"

namespace os {

// A GUI-subsystem program's abort() would otherwise show the runtime's message box.
void report_runtime_errors_on_stderr() { (void)_set_error_mode(_OUT_TO_STDERR); }

}  // namespace os
