// Test program: the real entry with every part but the window host, which it cannot start.
#include <cstdio>
#include <cstdlib>

#include "main/process_entry.hpp"

int main(int argc, char** argv) {
  shell::EntryParts parts{
      .make_host = []() -> std::unique_ptr<host::Host> {
        std::fputs("shell-probe has no window host\n", stderr);
        std::exit(2);
      },
      .build_context = [] { return host::AppContext{}; },
      .workers = shell::Workers{},
  };
  shell::end_process(shell::run_main({argv, argv + argc}, parts));
}
