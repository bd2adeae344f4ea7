#include "tests/engine/event_recorder.hpp"

#include <nlohmann/json.hpp>

#include "engine/boot_event.hpp"
#include "engine/download.hpp"

namespace engine_test {
namespace {

std::string str(const nlohmann::json& event, const char* key) {
  return event.contains(key) ? event[key].get<std::string>() : "<missing>";
}
std::string num(const nlohmann::json& event, const char* key) {
  return event.contains(key) ? std::to_string(event[key].get<std::uint64_t>()) : "<missing>";
}

}  // namespace

engine::EventSink EventRecorder::sink() {
  return [this](std::string_view name, std::string_view payload) {
    if (name != engine::BOOT_EVENT_NAME) return;
    const std::string copy(payload);
    {
      std::lock_guard lock(mutex_);
      payloads_.push_back(copy);
    }
    if (on_event) on_event(copy);
  };
}

std::vector<std::string> EventRecorder::payloads() const {
  std::lock_guard lock(mutex_);
  return payloads_;
}

std::vector<std::string> EventRecorder::summary() const {
  std::vector<std::string> lines;
  const auto all = payloads();
  for (std::size_t i = 0; i < all.size(); ++i) {
    const auto event = nlohmann::json::parse(all[i]);
    const std::string type = event["type"];
    if (type == "status") {
      lines.push_back("status " + str(event, "text"));
    } else if (type == "manifest") {
      lines.push_back("manifest " + str(event, "version"));
    } else if (type == "plan") {
      lines.push_back("plan " + num(event, "total") + " " + str(event, "version"));
    } else if (type == "file-start") {
      lines.push_back("file-start " + str(event, "file"));
    } else if (type == "file-done") {
      lines.push_back("file-done " + str(event, "file") + " " + num(event, "doneFiles") + "/" +
                      num(event, "totalFiles"));
    } else if (type == "ready") {
      lines.push_back("ready " + str(event, "dir"));
    } else if (type == "error") {
      lines.push_back("error " + str(event, "message"));
    } else if (type == "download-progress") {
      const std::string file = str(event, "file");
      const std::string total = num(event, "total");
      std::uint64_t received = 0;
      bool good = true;
      for (; i < all.size(); ++i) {
        const auto next = nlohmann::json::parse(all[i]);
        if (next["type"] != "download-progress") break;
        const std::uint64_t now = next["received"];
        good = good && str(next, "file") == file && num(next, "total") == total && now > received &&
               now - received <= engine::DOWNLOAD_CHUNK_SIZE;
        received = now;
      }
      --i;
      lines.push_back(std::string(good ? "" : "BAD ") + "progress " + file + " total=" + total +
                      " received=" + std::to_string(received));
    } else {
      lines.push_back("unknown " + all[i]);
    }
  }
  return lines;
}

}  // namespace engine_test
