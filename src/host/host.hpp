#pragma once
// What the application shell needs of the window host. The GTK/WebKitGTK host implements it; the
// shell's tests use a fake.
#include <expected>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "host/app_context.hpp"

namespace host {

// The handle to the running window application; shared_ptr copies are its clones and may be
// handed to other threads.
class App {
 public:
  virtual ~App() = default;
  // Delivers an event to every listening page, in the order sent from one thread. Any thread.
  virtual void emit(std::string_view event, std::string_view payload_json) = 0;
  // Asks the event loop to end with this exit code.
  virtual void request_exit(int code) = 0;
};

// One native command call from the page. Answer exactly once.
class Call {
 public:
  virtual ~Call() = default;
  virtual std::string_view name() const = 0;
  // A named argument read as text; the error is the host's argument error, naming key and command.
  virtual std::expected<std::string, std::string> string_arg(std::string_view key) const = 0;
  virtual std::shared_ptr<App> app() const = 0;
  virtual void resolve(const nlohmann::json& value) = 0;
  virtual void reject(const nlohmann::json& value) = 0;
};

// Answers true when it handled (and answered) the call; false leaves it to the host's not-found
// error.
using CommandHandler = std::function<bool(Call& call)>;
using SetupHook = std::function<std::expected<void, std::string>(std::shared_ptr<App> app)>;

class Host {
 public:
  virtual ~Host() = default;
  virtual void register_folder_dialog() = 0;
  virtual void set_command_handler(CommandHandler handler) = 0;
  virtual void set_setup_hook(SetupHook hook) = 0;
  // Runs when the window application ends, before the process ends (the lock release).
  virtual void set_exit_hook(std::function<void()> hook) = 0;
  // Creates the event loop and the host's own facilities.
  virtual std::expected<void, std::string> build(AppContext context) = 0;
  // Runs the event loop on the calling thread; creates the window, runs the setup hook once,
  // returns the exit code when the application ends (after the exit hook).
  virtual int run(const std::vector<std::string>& args) = 0;
};

std::unique_ptr<Host> make_host();

}  // namespace host
