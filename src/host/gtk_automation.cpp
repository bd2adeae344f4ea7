// Driving the page by WebKitWebDriver, compiled only into builds made for the end-to-end tests.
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

#else

bool automation_requested(const std::vector<std::string>&) { return false; }
void enable_automation(WebKitWebContext*, Runtime&) {}

#endif

}  // namespace host::gtk
