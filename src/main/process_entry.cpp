#include "main/process_entry.hpp"

#include <cstdio>
#include <cstdlib>

#include "main/command_line.hpp"
#include "main/instance_lock.hpp"
#include "main/uninstall.hpp"
#include "os/fatal.hpp"

namespace shell {

int run_main(std::vector<std::string> args, const EntryParts& parts) {
  CommandLine command_line = parse_command_line(std::move(args));
  if (command_line.uninstall) {
    run_uninstall();
    return 0;
  }

  const auto lock = acquire_instance_lock();
  if (!lock) {
    // Without a standard error the line goes nowhere; the refusal stands all the same.
    (void)std::fwrite(REFUSAL_LINE.data(), 1, REFUSAL_LINE.size(), stderr);
    (void)std::fflush(stderr);
    return 0;
  }

  auto shell =
      std::make_shared<const Shell>(Shell{.check = command_line.check, .workers = parts.workers});
  std::unique_ptr<host::Host> window_host = parts.make_host();
  window_host->register_folder_dialog();
  window_host->set_command_handler(
      [shell](host::Call& call) { return dispatch_command(call, *shell); });
  window_host->set_setup_hook(
      [shell](std::shared_ptr<host::App> app) { return setup_app(app, *shell); });
  window_host->set_exit_hook([path = *lock] { release_instance_lock(path); });

  auto context = build_context_on_large_stack(parts.build_context);
  if (!context) os::fatal_error("unable to create thread with 8MiB stack", context.error());
  if (const auto built = window_host->build(std::move(*context)); !built) {
    os::fatal_error("the window application could not be started", built.error());
  }
  return window_host->run(command_line.args);
}

void end_process(int status) {
  (void)std::fflush(nullptr);
  std::_Exit(status);
}

}  // namespace shell
