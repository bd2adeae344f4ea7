// run-bench-probe DIR VERSION_BASE_URL CA_FILE: one run against a local endpoint; prints the
// wall time, the bytes received, the event count and the peak resident set of this process.
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "engine/run.hpp"

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: run-bench-probe DIR VERSION_BASE_URL CA_FILE\n");
    return 2;
  }
  std::ifstream ca(argv[3]);
  const net::TrustRoots roots{std::string(std::istreambuf_iterator<char>(ca), {})};
  std::uint64_t events = 0;
  const auto sink = [&](std::string_view, std::string_view) { ++events; };

  const auto start = std::chrono::steady_clock::now();
  const auto result = engine::run_install_with(sink, engine::InstallRequest{argv[1]},
                                               engine::RunSettings{argv[2], &roots});
  const std::chrono::duration<double> seconds = std::chrono::steady_clock::now() - start;

  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  std::printf("seconds=%.3f events=%llu peak_rss_kib=%ld result=%s\n", seconds.count(),
              static_cast<unsigned long long>(events), usage.ru_maxrss,
              result ? "ok" : result.error().c_str());
  return result ? 0 : 1;
}
