// Driving the page by WebKitWebDriver, compiled only into builds made for the end-to-end tests.
#include <algorithm>

#include "host/gtk_runtime.hpp"

namespace host::gtk {

#if NOLT_AUTOMATION

namespace {

// The driver asks for a browsing context; the one window's web view is it.
WebKitWebView* on_create_web_view(WebKitAutomationSession*, gpointer data) {
  return static_cast<Runtime*>(data)->web_view;
}

void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer data) {
  auto& runtime = *static_cast<Runtime*>(data);
  WebKitApplicationInfo* info = webkit_application_info_new();
  webkit_application_info_set_name(info, runtime.context->product_name.c_str());
  webkit_application_info_set_version(
      info, static_cast<guint64>(runtime.context->semantic_version.major),
      static_cast<guint64>(runtime.context->semantic_version.minor),
      static_cast<guint64>(runtime.context->semantic_version.patch));
  webkit_automation_session_set_application_info(session, info);
  webkit_application_info_unref(info);
  g_signal_connect(session, "create-web-view", G_CALLBACK(on_create_web_view), data);
}

}  // namespace

// WebKitWebDriver starts the program with the address of its inspector server in the
// environment.
bool automation_requested(const std::vector<std::string>&) {
  return g_getenv("WEBKIT_INSPECTOR_SERVER") != nullptr;
}

void enable_automation(WebKitWebContext* web_context, Runtime& runtime) {
  webkit_web_context_set_automation_allowed(web_context, TRUE);
  g_signal_connect(web_context, "automation-started", G_CALLBACK(on_automation_started), &runtime);
}

// NOLT_E2E_HOLD_FIRST_FRAME_MS keeps the web view undrawn for that long from the window's start,
// as a busy machine does: the window shows its background while the page runs on.
void hold_first_frame_for_tests(Runtime& runtime) {
  const char* setting = g_getenv("NOLT_E2E_HOLD_FIRST_FRAME_MS");
  const guint64 hold_ms = setting == nullptr ? 0 : g_ascii_strtoull(setting, nullptr, 10);
  if (hold_ms == 0) return;
  struct Hold {
    WebKitWebView* web_view;
    gulong handler;
  };
  auto* hold = new Hold{WEBKIT_WEB_VIEW(g_object_ref(runtime.web_view)), 0};
  hold->handler = g_signal_connect(hold->web_view, "draw",
                                   G_CALLBACK(+[](GtkWidget*, cairo_t*, gpointer) -> gboolean {
                                     return TRUE;  // the draw stops here
                                   }),
                                   nullptr);
  g_timeout_add_full(
      G_PRIORITY_DEFAULT, static_cast<guint>(std::min<guint64>(hold_ms, G_MAXUINT)),
      [](gpointer data) -> gboolean {
        auto* held = static_cast<Hold*>(data);
        g_signal_handler_disconnect(held->web_view, held->handler);
        gtk_widget_queue_draw(GTK_WIDGET(held->web_view));
        return G_SOURCE_REMOVE;
      },
      hold,
      [](gpointer data) {
        auto* held = static_cast<Hold*>(data);
        g_object_unref(held->web_view);
        delete held;
      });
}

#else

bool automation_requested(const std::vector<std::string>&) { return false; }
void enable_automation(WebKitWebContext*, Runtime&) {}
void hold_first_frame_for_tests(Runtime&) {}

#endif

}  // namespace host::gtk
