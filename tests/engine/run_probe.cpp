// run-probe DIR [BASE_URL]: one install run for DIR with the build's own roots, and with the
// build's own endpoint unless BASE_URL names the one that serves "version.json". Each event
// payload goes to standard output on its own line, as sent. A line "cancel" on standard input
// requests the run's cancel, as the page's cancel does.
#include <cstdio>
#include <cstring>
#include <string_view>
#include <thread>
#include <vector>

#include "engine/run.hpp"
#include "os/self.hpp"

int main(int argc, char** argv) {
  // The folder as the system gives it, not as the code page can spell it.
  const auto args = os::utf8_arguments(argc, argv);
  if (args.size() != 2 && args.size() != 3) {
    std::fprintf(stderr, "usage: run-probe DIR [BASE_URL]\n");
    return 2;
  }
  engine::RunSettings settings = engine::builtin_run_settings();
  if (args.size() == 3) settings.version_base_url = args[2];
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
      sink, engine::run_install_with(sink, engine::InstallRequest{args[1]}, settings));
  return 0;
}
