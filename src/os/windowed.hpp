#pragma once
// The start of a windowed program, which usually has no console.

namespace os {

// Runtime errors of the C library (an abort) are reported on standard error, as on a console,
// instead of in a message box that would hold a failing process until someone clicks it away;
// standard output and error carry the bytes written, without a carriage return added.
void prepare_windowed_process();

}  // namespace os
