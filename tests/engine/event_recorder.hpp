#pragma once
// Records a run's "boot:event" payloads and condenses them for comparison: the progress events
// of one file, whose number depends on how the body arrived, become one checked line.
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "engine/event_sink.hpp"

namespace engine_test {

class EventRecorder {
 public:
  // Called with each payload after it is recorded, on the sender's thread.
  std::function<void(const std::string& payload)> on_event;

  engine::EventSink sink();
  std::vector<std::string> payloads() const;
  // Every event as a short line, e.g. `status Nolt kontrol ediliyor…`, `plan 3 v1`,
  // `progress bin/a.dll total=10 received=10`; a progress run that breaks its rules (a step of
  // 0 or above one chunk, a changing total, a second file) becomes a line starting "BAD".
  std::vector<std::string> summary() const;

 private:
  mutable std::mutex mutex_;
  std::vector<std::string> payloads_;
};

}  // namespace engine_test
