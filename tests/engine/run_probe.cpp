// run-probe DIR [BASE_URL]: one install run for DIR with the build's own roots, and with the
// build's own endpoint unless BASE_URL names the one that serves "version.json". Each event
// payload goes to standard output on its own line, as sent. A line "cancel" on standard input
// requests the run's cancel, as the page's cancel does.
#include <cstdio>
#include <cstring>
#include <string_view>
#include <thread>

#include "engine/run.hpp"

int main(int argc, char** argv) {
  if (argc != 2 && argc != 3) {
    std::fprintf(stderr, "usage: run-probe DIR [BASE_URL]\n");
    return 2;
  }
  engine::RunSettings settings = engine::builtin_run_settings();
  if (argc == 3) settings.version_base_url = argv[2];
  // Left blocked on standard input when the run ends; the process ends it.
  std::thread([] {
    char line[64];
    while (std::fgets(line, sizeof line, stdin) != nullptr) {
      if (std::strcmp(line, "cancel\n") == 0) engine::CANCEL_REQUESTED.store(true);
    }
  }).detach();
  const engine::EventSink sink = [](std::string_view, std::string_view payload) {
    std::fwrite(payload.data(), 1, payload.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
  };
  engine::report_run_result(
      sink, engine::run_install_with(sink, engine::InstallRequest{argv[1]}, settings));
  return 0;
}
