#include "main/fatal.hpp"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace shell {

void fatal_error(std::string_view message, std::string_view detail) {
  std::string report(message);
  report += ": ";
  report += detail;
  report += '\n';
  std::fwrite(report.data(), 1, report.size(), stderr);
  std::fflush(stderr);
  std::abort();
}

}  // namespace shell
