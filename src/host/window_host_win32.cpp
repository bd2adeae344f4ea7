// The Windows build has no window host: its WebView2 SDK cannot be had on the build machines.
// The windowed mode therefore ends with the start-failure message.
#include "host/host.hpp"

namespace host {
namespace {

class AbsentHost final : public Host {
 public:
  void register_folder_dialog() override {}
  void set_command_handler(CommandHandler /*handler*/) override {}
  void set_setup_hook(SetupHook /*hook*/) override {}
  void set_exit_hook(std::function<void()> hook) override { exit_hook_ = std::move(hook); }
  std::expected<void, std::string> build(AppContext /*context*/) override {
    return std::unexpected("this build has no WebView2 window host");
  }
  int run(const std::vector<std::string>& /*args*/) override {
    if (exit_hook_) exit_hook_();
    return 1;
  }

 private:
  std::function<void()> exit_hook_;
};

}  // namespace

std::unique_ptr<Host> make_host() { return std::make_unique<AbsentHost>(); }

}  // namespace host
