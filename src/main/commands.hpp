#pragma once
// The native commands the page calls, and the setup hook that starts a "--check" run.
#include <atomic>
#include <expected>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "engine/run.hpp"
#include "host/host.hpp"

namespace shell {

using Worker = std::function<void(engine::EventSink sink, engine::InstallRequest request)>;

struct Workers {
  Worker install = engine::install_worker;
  Worker check = engine::check_worker;
};

// A run waiting to begin: which thread body, where its events go, which folder.
struct QueuedRun {
  Worker worker;
  std::shared_ptr<host::App> app;
  std::string folder;
  bool cancelled = false;  // a cancel came while it waited
};

// Kept apart from the commands so runs never overlap; shared with the run's worker thread.
// under_way and next change together under `lock`; the flags are also read without it.
struct RunGate {
  std::mutex lock;
  std::atomic<bool> under_way{false};
  // A cancel that came during the run under way, which the run's own clearing would wipe.
  std::atomic<bool> cancel_pending{false};
  // A start that came while a cancelled run was still ending: that run's thread begins it next,
  // and the ending run's last events no longer reach the page, which has closed it already.
  std::optional<QueuedRun> next;
  std::atomic<bool> superseded{false};
};

// What the commands and the setup hook share; main builds one and the host's handlers hold it.
struct Shell {
  bool check = false;
  Workers workers;
  std::shared_ptr<RunGate> runs = std::make_shared<RunGate>();
};

inline constexpr std::string_view NOLT_NOT_FOUND = "Nolt.exe bulunamadı";

// True when the name is one of the native commands; the call has then been answered.
bool dispatch_command(host::Call& call, const Shell& shell);
// Starts the "--check" run when the flag was given; always succeeds.
std::expected<void, std::string> setup_app(const std::shared_ptr<host::App>& app,
                                           const Shell& shell);

}  // namespace shell
