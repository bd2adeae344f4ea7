#pragma once
// The state of one running window application, shared by the GTK host's own files.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdint>
#include <deque>
#include <expected>
#include <map>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "host/app_context.hpp"
#include "host/host.hpp"
#include "os/fatal.hpp"

namespace host::gtk {

// The scheme the embedded assets are served under; the page's origin is nolt://localhost.
inline constexpr const char* ASSET_SCHEME = "nolt";
inline constexpr const char* ASSET_ORIGIN = "nolt://localhost/";
// The script message handler the bridge script posts its calls to.
inline constexpr const char* BRIDGE_CHANNEL = "nolt";

template <class T>
struct GObjectUnref {
  void operator()(T* object) const {
    if (object != nullptr) g_object_unref(object);
  }
};
template <class T>
using GObjectPtr = std::unique_ptr<T, GObjectUnref<T>>;

struct GdkEventFree {
  void operator()(GdkEvent* event) const { gdk_event_free(event); }
};

// Ends the process at once with a report on standard error.
using os::fatal_error;

// The answer channel of one page call. Answers at most once; dropped unanswered, it rejects, so
// no promise of the page is left pending.
class Reply {
 public:
  Reply(WebKitScriptMessageReply* reply, JSCContext* js_context, std::string command);
  Reply(Reply&& other) noexcept;
  Reply& operator=(Reply&&) = delete;
  Reply(const Reply&) = delete;
  Reply& operator=(const Reply&) = delete;
  ~Reply();

  void resolve(const nlohmann::json& value);
  void reject(const nlohmann::json& error);
  bool answered() const { return reply_ == nullptr; }
  const std::string& command() const { return command_; }
  // The command the call turned out to name, for the text of a dropped answer.
  void set_command(std::string command) { command_ = std::move(command); }

 private:
  void send(bool ok, const nlohmann::json& value);

  WebKitScriptMessageReply* reply_;
  JSCContext* js_context_;
  std::string command_;
};

struct PendingEvent {
  std::string event;
  std::string payload_json;
};

struct Runtime;

// What the application handles share with the main loop. The queue is guarded by the mutex; the
// runtime pointer is touched on the main thread only.
struct LoopLink {
  std::mutex mutex;
  std::deque<PendingEvent> pending;
  bool flush_scheduled = false;
  bool closed = false;  // the loop has ended: later events go nowhere
  Runtime* runtime = nullptr;
};

std::shared_ptr<App> make_loop_app(std::shared_ptr<LoopLink> link);

struct Runtime {
  const AppContext* context = nullptr;
  const WindowConfig* window_config = nullptr;
  const CommandHandler* command_handler = nullptr;
  bool folder_dialog = false;
  std::shared_ptr<App> app;
  GMainLoop* loop = nullptr;
  GtkWindow* window = nullptr;
  WebKitWebView* web_view = nullptr;
  int exit_code = 0;
  bool ending = false;
  // Event name -> listener ids of the page now shown.
  std::map<std::string, std::set<std::int64_t>> listeners;
  // The last mouse press on the web view, where a window drag starts from.
  std::unique_ptr<GdkEvent, GdkEventFree> last_press;
  // Page calls waiting for the window to draw the web view, and those drawn and waiting for the
  // display to have the pixels; the sources that move them on (0 = none).
  std::vector<Reply> awaiting_draw;
  std::vector<Reply> awaiting_display;
  guint draw_fallback = 0;
  guint display_sync = 0;
  // The page has been seen on the screen; until then, when the first ask stops waiting for it,
  // and the comparison of the screen with the page's own rendering under way (cancelled with the
  // window).
  bool page_seen = false;
  gint64 page_seen_deadline = 0;
  GObjectPtr<GCancellable> page_comparison;

  // Ends the event loop with this code; the first ending wins.
  void end(int code);
};

// Window and web view of the configured window; fatal on failure is the caller's call.
std::expected<void, std::string> create_main_window(Runtime& runtime,
                                                    WebKitWebContext* web_context);

// Cuts the window and its web view off the runtime; gives the window to destroy, or null.
GtkWindow* detach_window(Runtime& runtime);

// The web context: the asset scheme and the data folder.
GObjectPtr<WebKitWebContext> make_web_context(const AppContext& context);

// Turns on the driving of the page by WebKitWebDriver, in builds made for it.
bool automation_requested(const std::vector<std::string>& args);
void enable_automation(WebKitWebContext* web_context, Runtime& runtime);

// Answers the page once what it has drawn so far is on the screen; the draws of the web view are
// watched from when it is created until the window is detached.
void watch_page_draws(Runtime& runtime);
void answer_when_on_screen(Runtime& runtime, Reply reply);
void stop_on_screen_answers(Runtime& runtime);

// In builds made for the end-to-end tests: keeps the web view undrawn for a while, as on a busy
// machine, when the test asks for it.
void hold_first_frame_for_tests(Runtime& runtime);

// One message of the bridge script: {"command": ..., "args": ...}, or the host's own
// {"plumbing": ...}.
void handle_page_message(Runtime& runtime, std::string_view message, Reply reply);

// False when the host has no such command (the caller answers not-found).
bool run_host_command(Runtime& runtime, const std::string& key, const nlohmann::json& args,
                      Reply& reply);

void open_folder_dialog(Runtime& runtime, const nlohmann::json& options, Reply reply);

void deliver_events(Runtime& runtime, std::vector<PendingEvent> batch);

// Whether the page now shown came from the embedded assets.
bool page_is_local(const Runtime& runtime);

}  // namespace host::gtk
