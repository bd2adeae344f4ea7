// What one page request costs: each is decoded afresh from its Brotli stream, with no cache.
// Also the path lookup alone and the whole context build.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "host/app_context.hpp"

namespace {

using Clock = std::chrono::steady_clock;

template <typename F>
double median_microseconds(int rounds, F&& body) {
  std::vector<double> times;
  for (int i = 0; i < rounds; ++i) {
    auto start = Clock::now();
    body();
    times.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
  }
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

}  // namespace

int main() {
  const auto& assets = host::embedded_assets();
  std::printf("%-14s %10s %10s %12s\n", "request", "stored", "decoded", "median us");
  for (std::string path :
       {"/", "/index.html", "/app.js", "/ui.js", "/styles.css", "/logo.png", "/nope"}) {
    std::size_t decoded = 0;
    std::size_t stored = 0;
    double us = median_microseconds(200, [&] {
      auto response = host::serve_asset(assets, path);
      if (!response) {
        std::fprintf(stderr, "%s: %s\n", path.c_str(), response.error().c_str());
        std::exit(1);
      }
      decoded = response->bytes.size();
      stored = host::find_asset(assets, response->path)->brotli.size();
    });
    std::printf("%-14s %10zu %10zu %12.1f\n", path.c_str(), stored, decoded, us);
  }
  std::size_t hits = 0;
  double lookup = median_microseconds(50, [&] {
    for (int i = 0; i < 10000; ++i) hits += host::find_asset(assets, "/styles.css") != nullptr;
  });
  std::printf("lookup: %.1f ns per path (%zu hits)\n", lookup * 1000 / 10000, hits);
  double build = median_microseconds(50, [&] { (void)host::build_app_context(assets); });
  std::printf("build_app_context: %.1f us\n", build);
  return 0;
}
