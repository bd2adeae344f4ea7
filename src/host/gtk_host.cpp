// The window host on GTK 3 and WebKitGTK: one window showing the embedded page.
#include "host/gtk_rendering.hpp"
#include "host/gtk_runtime.hpp"

namespace host {
namespace {

class GtkHost final : public Host {
 public:
  ~GtkHost() override {
    web_context_.reset();
    if (loop_ != nullptr) g_main_loop_unref(loop_);
  }

  void register_folder_dialog() override { folder_dialog_ = true; }
  void set_command_handler(CommandHandler handler) override { handler_ = std::move(handler); }
  void set_setup_hook(SetupHook hook) override { setup_hook_ = std::move(hook); }
  void set_exit_hook(std::function<void()> hook) override { exit_hook_ = std::move(hook); }

  std::expected<void, std::string> build(AppContext context) override {
    if (context_ != nullptr) return std::unexpected("the window application is built already");
    // Before GTK starts threads of its own that might read the environment meanwhile.
    gtk::choose_rendering();
    if (!gtk_init_check(nullptr, nullptr)) return std::unexpected("cannot open the display");
    const auto window = std::ranges::find_if(
        context.windows, [](const WindowConfig& config) { return config.create; });
    if (window == context.windows.end()) return std::unexpected("no window is configured");
    context_ = std::make_unique<AppContext>(std::move(context));
    window_config_ = &*std::ranges::find_if(
        context_->windows, [](const WindowConfig& config) { return config.create; });
    web_context_ = gtk::make_web_context(*context_);
    loop_ = g_main_loop_new(nullptr, FALSE);
    return {};
  }

  int run(const std::vector<std::string>& args) override {
    if (context_ == nullptr)
      gtk::fatal_error("cannot run the window application", "it was not built");
    auto link = std::make_shared<gtk::LoopLink>();
    gtk::Runtime runtime;
    runtime.context = context_.get();
    runtime.window_config = window_config_;
    runtime.command_handler = &handler_;
    runtime.folder_dialog = folder_dialog_;
    runtime.app = gtk::make_loop_app(link);
    runtime.loop = loop_;
    link->runtime = &runtime;

    if (gtk::automation_requested(args)) gtk::enable_automation(web_context_.get(), runtime);
    if (auto created = gtk::create_main_window(runtime, web_context_.get()); !created) {
      gtk::fatal_error("cannot set up the window application", created.error());
    }
    if (setup_hook_) {
      if (auto setup = setup_hook_(runtime.app); !setup) {
        gtk::fatal_error("the setup hook failed", setup.error());
      }
    }
    if (!runtime.ending) g_main_loop_run(loop_);

    link->runtime = nullptr;
    {
      // A run still sending events must not keep the ending application busy.
      std::lock_guard lock(link->mutex);
      link->closed = true;
      link->pending.clear();
    }
    if (exit_hook_) exit_hook_();
    close_window(runtime);
    return runtime.exit_code;
  }

 private:
  // Nothing of the page reaches the runtime once the loop has ended.
  static void close_window(gtk::Runtime& runtime) {
    GtkWindow* window = gtk::detach_window(runtime);
    if (window == nullptr) return;
    gtk_widget_destroy(GTK_WIDGET(window));
    // Lets the destruction finish; bounded, as other threads may still post to the loop.
    for (int round = 0; round < 100 && g_main_context_iteration(nullptr, FALSE); ++round) {
    }
  }

  bool folder_dialog_ = false;
  CommandHandler handler_;
  SetupHook setup_hook_;
  std::function<void()> exit_hook_;
  std::unique_ptr<AppContext> context_;
  const WindowConfig* window_config_ = nullptr;
  gtk::GObjectPtr<WebKitWebContext> web_context_;
  GMainLoop* loop_ = nullptr;
};

}  // namespace

std::unique_ptr<Host> make_host() { return std::make_unique<GtkHost>(); }

}  // namespace host
