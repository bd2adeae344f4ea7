#pragma once
// The program's start: the uninstall mode, or the lock and the window application.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "host/host.hpp"
#include "main/commands.hpp"
#include "main/context_thread.hpp"

namespace shell {

inline constexpr std::string_view REFUSAL_LINE = "Nolt Bootstrapper zaten acik\n";

// What the entry starts; tests put fakes in place of the window host and the workers.
struct EntryParts {
  std::function<std::unique_ptr<host::Host>()> make_host;
  // Runs on the context-creation thread.
  ContextBuilder build_context;
  Workers workers;
};

// The real window host, application context and install engine.
EntryParts program_entry_parts();

// The process's exit status; the window application's own when it ran.
int run_main(std::vector<std::string> args, const EntryParts& parts);

// Ends the process at once: a run still under way on its detached thread ends with it, instead of
// racing the teardown of static objects.
[[noreturn]] void end_process(int status);

}  // namespace shell
