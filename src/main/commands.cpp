#include "main/commands.hpp"

#include <filesystem>
#include <string_view>
#include <system_error>
#include <thread>

#include "main/install_folder.hpp"
#include "main/settings.hpp"
#include "main/text.hpp"
#include "os/fatal.hpp"
#include "os/files.hpp"
#include "os/folders.hpp"
#include "os/path_text.hpp"
#include "os/process.hpp"

namespace shell {
namespace {

// The run's events go to the page through the handle's clone; the first one comes right after the
// run cleared CANCEL_REQUESTED, so a cancel that came before is put back then.
engine::EventSink make_sink(std::shared_ptr<host::App> app, std::shared_ptr<RunGate> gate) {
  auto first_event = std::make_shared<std::atomic<bool>>(true);
  return [app = std::move(app), gate = std::move(gate), first_event](std::string_view name,
                                                                     std::string_view payload) {
    if (first_event->exchange(false) && gate->cancel_pending.load()) {
      engine::CANCEL_REQUESTED.exchange(true);
    }
    if (gate->superseded.load()) return;
    app->emit(name, payload);
  };
}

// The thread body: the run, then each run queued while it was ending, then the gate opens.
void run_queue(std::shared_ptr<RunGate> gate, QueuedRun run) {
  while (true) {
    run.worker(make_sink(std::move(run.app), gate), engine::InstallRequest{std::move(run.folder)});
    std::lock_guard lock(gate->lock);
    if (!gate->next) {
      gate->under_way.store(false);
      return;
    }
    run = std::move(*gate->next);
    gate->next.reset();
    gate->cancel_pending.store(run.cancelled);
    gate->superseded.store(false);
  }
}

// The caller has already set the gate's under_way.
void start_run(const std::shared_ptr<RunGate>& gate, QueuedRun run) {
  try {
    std::thread(run_queue, gate, std::move(run)).detach();
  } catch (const std::system_error& error) {
    os::fatal_error("unable to start the install thread", error.what());
  }
}

void quit_app(host::Call& call) {
  call.app()->request_exit(0);
  call.resolve(nullptr);
}

void get_config(host::Call& call) { call.resolve(load_config()); }

void launch_nolt(host::Call& call) {
  const std::string folder = install_folder_for_launch(load_config());
  const std::string program = os::join_path(folder, "Nolt.exe");
  if (!os::file_info(os::utf8_path(program))) {
    call.reject(NOLT_NOT_FOUND);
    return;
  }
  os::Launch request;
  // Absolute, so neither the PATH search nor the new working folder changes which file starts.
  std::error_code error;
  request.program = os::path_utf8(std::filesystem::absolute(os::utf8_path(program), error));
  if (error) request.program = program;
  request.args = {"--from-bootstrap"};
  // An empty folder is the current one, which the child inherits.
  if (!folder.empty()) request.working_dir = os::utf8_path(folder);
  if (const auto started = os::start_detached(request); !started) {
    call.reject(started.error());
    return;
  }
  call.resolve(nullptr);
}

void start_install(host::Call& call, const Shell& shell) {
  auto app = call.app();
  const auto dir = call.string_arg("dir");
  if (!dir) {
    call.reject(dir.error());
    return;
  }
  const std::string_view trimmed = trim_unicode_whitespace(*dir);
  std::string folder =
      trimmed.empty() ? install_folder_for_blank_start(load_config()) : std::string(trimmed);
  QueuedRun run{shell.workers.install, std::move(app), folder};
  RunGate& gate = *shell.runs;
  bool start_now = false;
  {
    std::lock_guard lock(gate.lock);
    if (!gate.under_way.load()) {
      gate.under_way.store(true);
      gate.cancel_pending.store(false);
      start_now = true;
    } else if (gate.cancel_pending.load()) {
      // The cancelled run may still be ending (a stalled wait, stopping Nolt): this one follows it.
      gate.next = std::move(run);
      gate.superseded.store(true);
    } else {
      // Runs never overlap: the page keeps following the run under way through its events.
      call.resolve(nullptr);
      return;
    }
  }
  save_config(folder);
  if (start_now) start_run(shell.runs, std::move(run));
  call.resolve(nullptr);
}

// The page asks before it names a picked folder as the install folder.
void holds_install(host::Call& call) {
  const auto dir = call.string_arg("dir");
  if (!dir) {
    call.reject(dir.error());
    return;
  }
  call.resolve(folder_holds_install(*dir));
}

void cancel_install(host::Call& call, const Shell& shell) {
  engine::CANCEL_REQUESTED.exchange(true);
  {
    std::lock_guard lock(shell.runs->lock);
    if (shell.runs->next) {
      shell.runs->next->cancelled = true;  // meant for the run the page now follows
    } else if (shell.runs->under_way.load()) {
      shell.runs->cancel_pending.store(true);
    }
  }
  call.resolve(nullptr);
}

}  // namespace

bool dispatch_command(host::Call& call, const Shell& shell) {
  const std::string_view name = call.name();
  if (name == "quit_app") {
    quit_app(call);
  } else if (name == "get_config") {
    get_config(call);
  } else if (name == "launch_nolt") {
    launch_nolt(call);
  } else if (name == "start_install") {
    start_install(call, shell);
  } else if (name == "cancel_install") {
    cancel_install(call, shell);
  } else if (name == "holds_install") {
    holds_install(call);
  } else {
    return false;
  }
  return true;
}

std::expected<void, std::string> setup_app(const std::shared_ptr<host::App>& app,
                                           const Shell& shell) {
  if (!shell.check) return {};
  {
    std::lock_guard lock(shell.runs->lock);
    if (shell.runs->under_way.load()) return {};
    shell.runs->under_way.store(true);
    shell.runs->cancel_pending.store(false);
  }
  start_run(shell.runs,
            QueuedRun{shell.workers.check, app, install_folder_for_check(load_config())});
  return {};
}

}  // namespace shell
