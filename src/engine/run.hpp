#pragma once
// One check-and-update run and the two thread bodies that start it.
#include <atomic>
#include <expected>
#include <string>

#include "engine/event_sink.hpp"

namespace engine {

// The one process-wide flag: set by the page's cancel, cleared by each run as it begins.
extern std::atomic<bool> CANCEL_REQUESTED;

struct InstallRequest {
  std::string dir;  // the install folder's text, as the page or the settings gave it
};

// Success, or the error text; "cancelled" marks a run stopped through CANCEL_REQUESTED.
using RunResult = std::expected<void, std::string>;

RunResult run_install(const EventSink& sink, const InstallRequest& request);

// Thread bodies: run once and turn a failure into an event ("cancelled" into the status
// "İptal edildi", any other text into "error").
void install_worker(EventSink sink, InstallRequest request);
void check_worker(EventSink sink, InstallRequest request);

}  // namespace engine
