// Hands queued events to the listening page through one script call per batch.
#include "host/gtk_runtime.hpp"

namespace host::gtk {

void deliver_events(Runtime& runtime, std::vector<PendingEvent> batch) {
  if (runtime.web_view == nullptr || !page_is_local(runtime)) return;
  nlohmann::json heard = nlohmann::json::array();
  for (auto& pending : batch) {
    if (!runtime.listeners.contains(pending.event)) continue;
    // The payload becomes part of a script, so it goes in only as parsed JSON, never as raw text.
    nlohmann::json payload = nlohmann::json::parse(pending.payload_json, nullptr, false);
    if (payload.is_discarded()) payload = std::move(pending.payload_json);
    heard.push_back({std::move(pending.event), std::move(payload)});
  }
  if (heard.empty()) return;
  const std::string script = "window.__noltDeliver(" +
                             heard.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) +
                             ");";
  webkit_web_view_evaluate_javascript(runtime.web_view, script.data(),
                                      static_cast<gssize>(script.size()), nullptr, nullptr, nullptr,
                                      nullptr, nullptr);
}

}  // namespace host::gtk
