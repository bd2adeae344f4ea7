// engine-run-child DIR VERSION_BASE_URL CA_FILE [FILE RECEIVED]
// One run with a test endpoint, printing each payload on its own line. With FILE and RECEIVED
// it kills itself, without any clean-up, once a progress event of FILE reaches RECEIVED bytes.
#include <csignal>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "engine/run.hpp"

int main(int argc, char** argv) {
  if (argc != 4 && argc != 6) {
    std::fprintf(stderr, "usage: engine-run-child DIR VERSION_BASE_URL CA_FILE [FILE RECEIVED]\n");
    return 2;
  }
  std::ifstream ca(argv[3]);
  const net::TrustRoots roots{std::string(std::istreambuf_iterator<char>(ca), {})};
  std::optional<std::pair<std::string, std::uint64_t>> die_at;
  if (argc == 6) die_at.emplace(argv[4], std::stoull(argv[5]));

  const auto sink = [&](std::string_view, std::string_view payload) {
    std::fwrite(payload.data(), 1, payload.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
    if (!die_at) return;
    const auto event = nlohmann::json::parse(payload);
    if (event["type"] == "download-progress" && event["file"] == die_at->first &&
        event["received"].get<std::uint64_t>() >= die_at->second) {
      std::raise(SIGKILL);
    }
  };
  const auto result = engine::run_install_with(sink, engine::InstallRequest{argv[1]},
                                               engine::RunSettings{argv[2], &roots});
  engine::report_run_result(sink, result);
  return 0;
}
