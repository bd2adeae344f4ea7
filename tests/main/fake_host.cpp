#include "fake_host.hpp"

namespace shell_test {

void FakeApp::emit(std::string_view event, std::string_view payload_json) {
  {
    std::lock_guard lock(mutex_);
    events_.push_back({std::string(event), std::string(payload_json)});
  }
  if (on_emit) on_emit(payload_json);
}

bool FakeApp::emitted(std::string_view text) const {
  std::lock_guard lock(mutex_);
  for (const auto& e : events_) {
    if (e.payload.find(text) != std::string::npos) return true;
  }
  return false;
}

void FakeApp::request_exit(int code) {
  std::lock_guard lock(mutex_);
  exit_code_ = code;
}

std::vector<Emitted> FakeApp::events() const {
  std::lock_guard lock(mutex_);
  return events_;
}

std::optional<int> FakeApp::exit_code() const {
  std::lock_guard lock(mutex_);
  return exit_code_;
}

FakeCall::FakeCall(std::string name, nlohmann::json args, std::shared_ptr<FakeApp> app)
    : name_(std::move(name)), args_(std::move(args)), app_(std::move(app)) {}

std::expected<std::string, std::string> FakeCall::string_arg(std::string_view key) const {
  const auto found = args_.find(key);
  if (found == args_.end() || !found->is_string()) {
    return std::unexpected("invalid args `" + std::string(key) + "` for command `" + name_ + "`");
  }
  return found->get<std::string>();
}

void FakeCall::resolve(const nlohmann::json& value) {
  ++answers;
  answer = value;
}

void FakeCall::reject(const nlohmann::json& value) {
  ++answers;
  rejected = true;
  answer = value;
}

void FakeHost::register_folder_dialog() { log_->steps.push_back("dialog"); }

void FakeHost::set_command_handler(host::CommandHandler handler) {
  log_->steps.push_back("handler");
  handler_ = std::move(handler);
}

void FakeHost::set_setup_hook(host::SetupHook hook) {
  log_->steps.push_back("setup");
  setup_ = std::move(hook);
}

void FakeHost::set_exit_hook(std::function<void()> hook) {
  log_->steps.push_back("exit-hook");
  exit_hook_ = std::move(hook);
}

std::expected<void, std::string> FakeHost::build(host::AppContext context) {
  log_->steps.push_back("build");
  log_->context_built = context.identifier == "test.context";
  if (!log_->build_error.empty()) return std::unexpected(log_->build_error);
  return {};
}

int FakeHost::run(const std::vector<std::string>& args) {
  log_->steps.push_back("run");
  log_->run_args = args;
  if (setup_) (void)setup_(log_->app);
  if (log_->during_run) log_->during_run();
  for (const auto& [name, call_args] : log_->page_calls) {
    auto call = std::make_shared<FakeCall>(name, call_args, log_->app);
    if (!handler_ || !handler_(*call)) call->reject("command " + name + " not found");
    log_->calls.push_back(call);
  }
  if (exit_hook_) exit_hook_();
  return log_->app->exit_code().value_or(0);
}

}  // namespace shell_test
