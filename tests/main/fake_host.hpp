#pragma once
// A window host for the shell's tests: records what the shell configures, runs the setup hook and
// a scripted list of page calls, then the exit hook.
#include <functional>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "host/host.hpp"

namespace shell_test {

struct Emitted {
  std::string event;
  std::string payload;
};

class FakeApp : public host::App {
 public:
  void emit(std::string_view event, std::string_view payload_json) override;
  void request_exit(int code) override;

  std::vector<Emitted> events() const;
  // Whether an event's payload holds this text.
  bool emitted(std::string_view text) const;
  std::optional<int> exit_code() const;

  // Set by the test before any run: sees each payload as it is sent, on the sender's thread.
  std::function<void(std::string_view payload)> on_emit;

 private:
  mutable std::mutex mutex_;
  std::vector<Emitted> events_;
  std::optional<int> exit_code_;
};

class FakeCall : public host::Call {
 public:
  FakeCall(std::string name, nlohmann::json args, std::shared_ptr<FakeApp> app);

  std::string_view name() const override { return name_; }
  std::expected<std::string, std::string> string_arg(std::string_view key) const override;
  std::shared_ptr<host::App> app() const override { return app_; }
  void resolve(const nlohmann::json& value) override;
  void reject(const nlohmann::json& value) override;

  int answers = 0;
  bool rejected = false;
  nlohmann::json answer;

 private:
  std::string name_;
  nlohmann::json args_;
  std::shared_ptr<FakeApp> app_;
};

// What a FakeHost saw; shared with the test, since the shell owns the host itself.
struct FakeHostLog {
  std::vector<std::string> steps;  // "dialog", "handler", "setup", "exit-hook", "build", "run"
  std::string build_error;         // set by the test: build() fails with it
  std::vector<std::pair<std::string, nlohmann::json>> page_calls;  // made by run()
  std::vector<std::shared_ptr<FakeCall>> calls;                    // as answered
  std::vector<std::string> run_args;
  std::shared_ptr<FakeApp> app = std::make_shared<FakeApp>();
  bool context_built = false;
  std::function<void()> during_run;  // set by the test: runs after the setup hook
};

class FakeHost : public host::Host {
 public:
  explicit FakeHost(std::shared_ptr<FakeHostLog> log) : log_(std::move(log)) {}

  void register_folder_dialog() override;
  void set_command_handler(host::CommandHandler handler) override;
  void set_setup_hook(host::SetupHook hook) override;
  void set_exit_hook(std::function<void()> hook) override;
  std::expected<void, std::string> build(host::AppContext context) override;
  int run(const std::vector<std::string>& args) override;

 private:
  std::shared_ptr<FakeHostLog> log_;
  host::CommandHandler handler_;
  host::SetupHook setup_;
  std::function<void()> exit_hook_;
};

}  // namespace shell_test
