// run-bench-probe DIR VERSION_BASE_URL CA_FILE: one run against a local endpoint that trusts the
// built-in roots plus CA_FILE, as the program would with that CA built in; prints the wall time,
// the bytes received, the event count and the peak resident set of this process.
// run-bench-probe --print-roots: writes the built-in roots, so that curl can be given the same.
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

#include "engine/run.hpp"
#include "net/builtin_roots_pem.hpp"

int main(int argc, char** argv) {
  if (argc == 2 && std::string_view(argv[1]) == "--print-roots") {
    const std::string_view pem = net::builtin_roots_pem();
    std::fwrite(pem.data(), 1, pem.size(), stdout);
    return 0;
  }
  if (argc != 4) {
    std::fprintf(stderr, "usage: run-bench-probe DIR VERSION_BASE_URL CA_FILE\n");
    return 2;
  }
  std::ifstream ca(argv[3]);
  const net::TrustRoots roots{std::string(net::builtin_roots_pem()) +
                              std::string(std::istreambuf_iterator<char>(ca), {})};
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
              result ? "ok" : result.error().text.c_str());
  return result ? 0 : 1;
}
