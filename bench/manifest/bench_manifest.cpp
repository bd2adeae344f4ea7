// Reading a 10 MiB version file against nlohmann's DOM parser on the same text, and the cost of
// one "download-progress" payload, which a run builds for every chunk.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <string>

#include "engine/boot_event.hpp"
#include "engine/manifest.hpp"
#include "engine/manifest_names.hpp"
#include "engine/run.hpp"

namespace {

using Clock = std::chrono::steady_clock;

std::string generate_manifest(std::size_t entries) {
  std::string text = R"({"version":"2026.12.1","baseUrl":null,"files":[)";
  char entry[256];
  for (std::size_t i = 0; i < entries; ++i) {
    const int length = std::snprintf(
        entry, sizeof entry,
        R"(%s{"path":"data/pack_%03zu/asset_%06zu.bin","size":%zu,"sha256":"%016zx%016zx"})",
        i == 0 ? "" : ",", i % 997, i, (i * 2654435761u) % 50'000'000, i * 0x9E3779B97F4A7C15u, ~i);
    text.append(entry, static_cast<std::size_t>(length));
  }
  text += "]}";
  return text;
}

template <class Work>
double best_seconds(int rounds, Work&& work) {
  double best = 1e30;
  for (int round = 0; round < rounds; ++round) {
    const auto start = Clock::now();
    work();
    best = std::min(best, std::chrono::duration<double>(Clock::now() - start).count());
  }
  return best;
}

}  // namespace

int main() {
  const std::string text = generate_manifest(100'000);
  const double megabytes = static_cast<double>(text.size()) / 1e6;
  std::printf("manifest: %zu bytes, 100000 entries (limit %zu)\n", text.size(),
              engine::MAX_MANIFEST_BYTES);

  std::size_t files = 0;
  const double ours = best_seconds(15, [&] {
    const auto manifest = engine::parse_manifest(text);
    if (!manifest) {
      std::fprintf(stderr, "%s\n", manifest.error().c_str());
      std::exit(1);
    }
    files = manifest->files.size();
  });
  std::size_t elements = 0;
  const double theirs = best_seconds(15, [&] {
    const auto document = nlohmann::json::parse(text);
    elements = document["files"].size();
  });
  if (files != elements) return 1;
  std::printf("parse_manifest:        %8.1f MB/s  (%.2f ms, best of 15)\n", megabytes / ours,
              ours * 1e3);
  std::printf("nlohmann::json::parse: %8.1f MB/s  (%.2f ms, best of 15)\n", megabytes / theirs,
              theirs * 1e3);
  std::printf("ratio: parse_manifest is %.2fx nlohmann\n", theirs / ours);

  // The checks every run makes of the listed paths before it touches the disk.
  const auto manifest = engine::parse_manifest(text);
  if (!manifest) return 1;
  const double paths = best_seconds(15, [&] {
    if (!engine::check_manifest_paths(*manifest)) std::exit(1);
  });
  const double names = best_seconds(15, [&] {
    if (!engine::check_manifest_names(*manifest)) std::exit(1);
  });
  std::printf("check_manifest_paths: %.2f ms, %.0f ns per file (best of 15)\n", paths * 1e3,
              paths / static_cast<double>(files) * 1e9);
  std::printf("check_manifest_names: %.2f ms, %.0f ns per file (best of 15)\n", names * 1e3,
              names / static_cast<double>(files) * 1e9);

  constexpr int EVENTS = 1'000'000;
  std::size_t bytes = 0;
  const double serialise = best_seconds(5, [&] {
    for (int i = 0; i < EVENTS; ++i) {
      const auto payload = engine::serialize_boot_event(engine::DownloadProgressEvent{
          "bin/app.dll", static_cast<std::uint64_t>(i) * 65536, 734'003'200});
      bytes += payload->size();
    }
  });
  std::size_t delivered = 0;
  const engine::EventSink sink = [&](std::string_view, std::string_view payload) {
    delivered += payload.size();
  };
  const double emit = best_seconds(5, [&] {
    for (int i = 0; i < EVENTS; ++i) {
      engine::emit_boot_event(
          sink, engine::DownloadProgressEvent{"bin/app.dll", static_cast<std::uint64_t>(i) * 65536,
                                              734'003'200});
    }
  });
  if (bytes == 0 || delivered == 0) return 1;
  std::printf("serialise one download-progress event: %.0f ns\n", serialise / EVENTS * 1e9);
  std::printf("emit one download-progress event (build, serialise, hand over): %.0f ns\n",
              emit / EVENTS * 1e9);
  return 0;
}
