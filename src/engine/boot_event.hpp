#pragma once
// The one event the page learns a run from: "boot:event" with a compact JSON payload.
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <variant>

#include "engine/event_sink.hpp"

namespace engine {

inline constexpr std::string_view BOOT_EVENT_NAME = "boot:event";

struct StatusEvent {
  std::string text;
};
struct ManifestEvent {
  std::string version;
};
struct PlanEvent {
  std::uint64_t total = 0;
  std::string version;
};
struct FileStartEvent {
  std::string file;
};
struct DownloadProgressEvent {
  std::string file;
  std::uint64_t received = 0;
  std::uint64_t total = 0;  // the Content-Length, 0 when unknown
};
struct FileDoneEvent {
  std::string file;
  std::uint64_t doneFiles = 0;  // 1-based position in the plan
  std::uint64_t totalFiles = 0;
};
struct ReadyEvent {
  std::string dir;
};
struct ErrorEvent {
  std::string message;
};

using BootEvent = std::variant<StatusEvent, ManifestEvent, PlanEvent, FileStartEvent,
                               DownloadProgressEvent, FileDoneEvent, ReadyEvent, ErrorEvent>;

// Compact JSON, keys in byte order, raw UTF-8; fails only on text that is not UTF-8.
std::expected<std::string, std::string> serialize_boot_event(const BootEvent& event);

// Hands "boot:event" and the payload to the sink; every failure is dropped, an empty sink too.
void emit_boot_event(const EventSink& sink, const BootEvent& event);

}  // namespace engine
