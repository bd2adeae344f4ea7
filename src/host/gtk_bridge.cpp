// Routes one call of the page: host commands after the permission check, the rest to the
// program's command handler. Every call ends answered.
#include <exception>

#include "host/command_errors.hpp"
#include "host/gtk_runtime.hpp"
#include "host/permissions.hpp"

namespace host::gtk {
namespace {

class PageCall final : public Call {
 public:
  PageCall(std::string name, nlohmann::json args, std::shared_ptr<App> app, Reply reply)
      : name_(std::move(name)),
        args_(std::move(args)),
        app_(std::move(app)),
        reply_(std::move(reply)) {}

  std::string_view name() const override { return name_; }

  std::expected<std::string, std::string> string_arg(std::string_view key) const override {
    if (!args_.is_object()) return std::unexpected(missing_argument_error(name_, key));
    const auto found = args_.find(key);
    if (found == args_.end()) return std::unexpected(missing_argument_error(name_, key));
    if (!found->is_string()) return std::unexpected(argument_not_text_error(name_, key));
    return found->get<std::string>();
  }

  std::shared_ptr<App> app() const override { return app_; }
  void resolve(const nlohmann::json& value) override { reply_.resolve(value); }
  void reject(const nlohmann::json& value) override { reply_.reject(value); }
  bool answered() const { return reply_.answered(); }

 private:
  std::string name_;
  nlohmann::json args_;
  std::shared_ptr<App> app_;
  Reply reply_;
};

void run_native_command(Runtime& runtime, std::string name, nlohmann::json args, Reply reply) {
  PageCall call(std::move(name), std::move(args), runtime.app, std::move(reply));
  bool handled = false;
  try {
    handled = *runtime.command_handler && (*runtime.command_handler)(call);
  } catch (const std::exception& error) {
    if (!call.answered()) call.reject(error.what());
    return;
  }
  if (!handled && !call.answered()) call.reject(command_not_found_error(call.name()));
}

}  // namespace

bool page_is_local(const Runtime& runtime) {
  const char* uri = webkit_web_view_get_uri(runtime.web_view);
  return uri != nullptr && std::string_view(uri).starts_with(ASSET_ORIGIN);
}

void handle_page_message(Runtime& runtime, std::string_view message, Reply reply) {
  const auto parsed = nlohmann::json::parse(message, nullptr, false);
  // The bridge script's own asks are no commands: they carry nothing and need no permission.
  if (parsed.is_object() && parsed.contains("plumbing")) {
    if (parsed["plumbing"] == "on_screen") {
      reply.set_command("on_screen");
      answer_when_on_screen(runtime, std::move(reply));
    } else {
      reply.reject("malformed command call");
    }
    return;
  }
  if (parsed.is_discarded() || !parsed.is_object() || !parsed.contains("command") ||
      !parsed["command"].is_string()) {
    reply.reject("malformed command call");
    return;
  }
  std::string name = parsed["command"].get<std::string>();
  reply.set_command(name);
  nlohmann::json args = parsed.contains("args") ? parsed["args"] : nlohmann::json::object();
  const PageOrigin origin = page_is_local(runtime) ? PageOrigin::local : PageOrigin::remote;

  if (name.find(':') == std::string::npos) {
    // Native commands are open to the program's own pages only.
    if (origin != PageOrigin::local) {
      reply.reject("command " + name + " is not allowed from this page");
      return;
    }
    run_native_command(runtime, std::move(name), std::move(args), std::move(reply));
    return;
  }
  const auto allowed =
      check_command(runtime.context->permissions, runtime.window_config->label, origin, name);
  if (!allowed) {
    reply.reject(allowed.error());
    return;
  }
  if (!run_host_command(runtime, name, args, reply) && !reply.answered()) {
    reply.reject(command_not_found_error(name));
  }
}

}  // namespace host::gtk
