#include "engine/boot_event.hpp"

#include <exception>
#include <nlohmann/json.hpp>

namespace engine {
namespace {

template <class... Ts>
struct Overloaded : Ts... {
  using Ts::operator()...;
};

// nlohmann's objects keep their keys sorted by byte, which is the order the page expects.
nlohmann::json to_json(const BootEvent& event) {
  return std::visit(
      Overloaded{
          [](const StatusEvent& e) {
            return nlohmann::json{{"type", "status"}, {"text", e.text}};
          },
          [](const ManifestEvent& e) {
            return nlohmann::json{{"type", "manifest"}, {"version", e.version}};
          },
          [](const PlanEvent& e) {
            return nlohmann::json{{"type", "plan"}, {"total", e.total}, {"version", e.version}};
          },
          [](const FileStartEvent& e) {
            return nlohmann::json{{"type", "file-start"}, {"file", e.file}};
          },
          [](const DownloadProgressEvent& e) {
            return nlohmann::json{{"type", "download-progress"},
                                  {"file", e.file},
                                  {"received", e.received},
                                  {"total", e.total}};
          },
          [](const FileDoneEvent& e) {
            return nlohmann::json{{"type", "file-done"},
                                  {"file", e.file},
                                  {"doneFiles", e.doneFiles},
                                  {"totalFiles", e.totalFiles}};
          },
          [](const ReadyEvent& e) {
            return nlohmann::json{{"type", "ready"}, {"dir", e.dir}};
          },
          [](const ErrorEvent& e) {
            return nlohmann::json{{"type", "error"}, {"message", e.message}};
          },
      },
      event);
}

}  // namespace

std::expected<std::string, std::string> serialize_boot_event(const BootEvent& event) {
  try {
    return to_json(event).dump(-1, ' ', false, nlohmann::json::error_handler_t::strict);
  } catch (const std::exception& error) {
    return std::unexpected(std::string(error.what()));
  }
}

void emit_boot_event(const EventSink& sink, const BootEvent& event) {
  // Delivery is best-effort: the run never depends on anybody listening.
  try {
    if (!sink) return;
    const auto payload = serialize_boot_event(event);
    if (!payload) return;
    sink(BOOT_EVENT_NAME, *payload);
  } catch (...) {
  }
}

}  // namespace engine
