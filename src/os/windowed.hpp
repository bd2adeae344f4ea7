#pragma once
// The start of a windowed program, which usually has no console.

namespace os {

// Runtime errors of the C library (an abort) are reported on standard error, as on a console,
// instead of in a message box that would hold a failing process until someone clicks it away.
void report_runtime_errors_on_stderr();

}  // namespace os
