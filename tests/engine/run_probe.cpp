// run-probe DIR: one install_worker run for DIR with the build's own endpoint and roots; each
// event payload goes to standard output on its own line, as sent.
#include <cstdio>
#include <string_view>

#include "engine/run.hpp"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: run-probe DIR\n");
    return 2;
  }
  engine::install_worker(
      [](std::string_view, std::string_view payload) {
        std::fwrite(payload.data(), 1, payload.size(), stdout);
        std::fputc('\n', stdout);
        std::fflush(stdout);
      },
      engine::InstallRequest{argv[1]});
  return 0;
}
