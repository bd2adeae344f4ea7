// run-bench-probe DIR VERSION_BASE_URL [CA_FILE]: one run against a local endpoint with the
// build's own roots (plus CA_FILE when given); prints the wall time, the event count and the peak
// resident set of this process.
// run-bench-probe --print-roots: writes the built-in roots, so that curl can be given the same.
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/run.hpp"
#include "net/builtin_roots_der.hpp"
#include "net/certificate_der.hpp"

namespace {

void print_pem(net::CertificateDer der) {
  static constexpr char DIGITS[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string text;
  for (std::size_t at = 0; at < der.size(); at += 3) {
    const std::size_t left = der.size() - at;
    const unsigned bits =
        (der[at] << 16) | (left > 1 ? der[at + 1] << 8 : 0) | (left > 2 ? der[at + 2] : 0);
    text += DIGITS[(bits >> 18) & 63];
    text += DIGITS[(bits >> 12) & 63];
    text += left > 1 ? DIGITS[(bits >> 6) & 63] : '=';
    text += left > 2 ? DIGITS[bits & 63] : '=';
  }
  std::printf("-----BEGIN CERTIFICATE-----\n");
  for (std::size_t at = 0; at < text.size(); at += 64) {
    std::printf("%s\n", text.substr(at, 64).c_str());
  }
  std::printf("-----END CERTIFICATE-----\n");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && std::string_view(argv[1]) == "--print-roots") {
    for (const net::CertificateDer der : net::builtin_roots_der()) print_pem(der);
    return 0;
  }
  if (argc != 3 && argc != 4) {
    std::fprintf(stderr, "usage: run-bench-probe DIR VERSION_BASE_URL [CA_FILE]\n");
    return 2;
  }
  engine::RunSettings settings = engine::builtin_run_settings();
  settings.version_base_url = argv[2];
  std::optional<net::TrustRoots> extended;
  if (argc == 4) {
    std::ifstream ca(argv[3]);
    const auto added =
        net::certificates_from_pem(std::string(std::istreambuf_iterator<char>(ca), {}));
    std::vector<net::CertificateDer> certificates(net::builtin_roots_der().begin(),
                                                  net::builtin_roots_der().end());
    certificates.insert(certificates.end(), added.begin(), added.end());
    extended.emplace(std::span<const net::CertificateDer>(certificates));
    settings.roots = &*extended;
  }
  std::uint64_t events = 0;
  const auto sink = [&](std::string_view, std::string_view) { ++events; };

  const auto start = std::chrono::steady_clock::now();
  const auto result = engine::run_install_with(sink, engine::InstallRequest{argv[1]}, settings);
  const std::chrono::duration<double> seconds = std::chrono::steady_clock::now() - start;

  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  std::printf("seconds=%.3f events=%llu peak_rss_kib=%ld result=%s\n", seconds.count(),
              static_cast<unsigned long long>(events), usage.ru_maxrss,
              result ? "ok" : result.error().text.c_str());
  return result ? 0 : 1;
}
