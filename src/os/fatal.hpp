#pragma once
// A failure after which the program cannot go on: "message: detail" on standard error, then
// abnormal termination.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace os {

[[noreturn]] inline void fatal_error(std::string_view message, std::string_view detail) {
  std::string report(message);
  report += ": ";
  report += detail;
  report += '\n';
  std::fwrite(report.data(), 1, report.size(), stderr);
  std::fflush(stderr);
  std::abort();
}

}  // namespace os
