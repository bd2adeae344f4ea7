#include "host/command_errors.hpp"
#include "host/gtk_runtime.hpp"

namespace host::gtk {

Reply::Reply(WebKitScriptMessageReply* reply, JSCContext* js_context, std::string command)
    : reply_(webkit_script_message_reply_ref(reply)),
      js_context_(JSC_CONTEXT(g_object_ref(js_context))),
      command_(std::move(command)) {}

Reply::Reply(Reply&& other) noexcept
    : reply_(other.reply_), js_context_(other.js_context_), command_(std::move(other.command_)) {
  other.reply_ = nullptr;
  other.js_context_ = nullptr;
}

Reply::~Reply() {
  if (reply_ != nullptr) send(false, unanswered_call_error(command_));
  if (js_context_ != nullptr) g_object_unref(js_context_);
}

void Reply::resolve(const nlohmann::json& value) { send(true, value); }

void Reply::reject(const nlohmann::json& error) { send(false, error); }

// The bridge script reads {"ok": true, "value": ...} or {"ok": false, "error": ...}.
void Reply::send(bool ok, const nlohmann::json& value) {
  if (reply_ == nullptr) return;
  nlohmann::json answer = {{"ok", ok}, {ok ? "value" : "error", value}};
  const std::string text = answer.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  JSCValue* js_text = jsc_value_new_string(js_context_, text.c_str());
  webkit_script_message_reply_return_value(reply_, js_text);
  g_object_unref(js_text);
  webkit_script_message_reply_unref(reply_);
  reply_ = nullptr;
}

}  // namespace host::gtk
