// The window "main" and its web view, built from the window record.
#include <cmath>
#include <cstdio>

#include "host/gtk_runtime.hpp"

namespace host::gtk {
namespace {

bool is_asset_uri(const char* uri) {
  return uri != nullptr && std::string_view(uri).starts_with(ASSET_ORIGIN);
}

// Only the embedded assets may be shown; every other navigation and every new window is refused.
gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                          WebKitPolicyDecisionType type, gpointer) {
  if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) return FALSE;
  if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) {
    auto* navigation = WEBKIT_NAVIGATION_POLICY_DECISION(decision);
    WebKitNavigationAction* action =
        webkit_navigation_policy_decision_get_navigation_action(navigation);
    WebKitURIRequest* request = webkit_navigation_action_get_request(action);
    if (is_asset_uri(webkit_uri_request_get_uri(request))) {
      webkit_policy_decision_use(decision);
      return TRUE;
    }
  }
  webkit_policy_decision_ignore(decision);
  return TRUE;
}

GtkWidget* on_create(WebKitWebView*, WebKitNavigationAction*, gpointer) { return nullptr; }

gboolean on_script_message(WebKitUserContentManager*, JSCValue* message,
                           WebKitScriptMessageReply* reply, gpointer data) {
  auto& runtime = *static_cast<Runtime*>(data);
  if (!jsc_value_is_string(message)) {
    Reply(reply, jsc_value_get_context(message), "").reject("malformed command call");
    return TRUE;
  }
  gchar* text = jsc_value_to_string(message);
  std::string call(text);
  g_free(text);
  handle_page_message(runtime, call, Reply(reply, jsc_value_get_context(message), ""));
  return TRUE;
}

// A new document has no listeners of the old one.
void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
  if (event == WEBKIT_LOAD_COMMITTED) static_cast<Runtime*>(data)->listeners.clear();
}

gboolean on_button_press(GtkWidget*, GdkEventButton* press, gpointer data) {
  if (press->type == GDK_BUTTON_PRESS && press->button == 1) {
    static_cast<Runtime*>(data)->last_press.reset(
        gdk_event_copy(reinterpret_cast<GdkEvent*>(press)));
  }
  return FALSE;
}

void on_web_process_terminated(WebKitWebView*, WebKitWebProcessTerminationReason reason, gpointer) {
  if (reason == WEBKIT_WEB_PROCESS_TERMINATED_BY_API) return;
  fatal_error("the web view's process ended", reason == WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT
                                                  ? "memory limit exceeded"
                                                  : "crashed");
}

void on_destroy(GtkWidget*, gpointer data) {
  auto& runtime = *static_cast<Runtime*>(data);
  detach_window(runtime);
  runtime.end(0);
}

// Keeps the page unseen until the bridge marks it shown (bridge/core.js).
constexpr const char* UNSEEN_UNTIL_SHOWN =
    "html:not([data-nolt-shown]) body { opacity: 0 !important; }";

void add_style_sheet(WebKitUserContentManager* manager, const char* source) {
  WebKitUserStyleSheet* sheet = webkit_user_style_sheet_new(
      source, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME, WEBKIT_USER_STYLE_LEVEL_USER, nullptr, nullptr);
  webkit_user_content_manager_add_style_sheet(manager, sheet);
  webkit_user_style_sheet_unref(sheet);
}

void add_script(WebKitUserContentManager* manager, std::string_view source) {
  const std::string text(source);
  WebKitUserScript* script =
      webkit_user_script_new(text.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(manager, script);
  webkit_user_script_unref(script);
}

void set_background(GtkWidget* window, WebKitWebView* web_view, const Color& color) {
  const GdkRGBA rgba{color.red / 255.0, color.green / 255.0, color.blue / 255.0,
                     color.alpha / 255.0};
  webkit_web_view_set_background_color(web_view, &rgba);
  char css[96];
  std::snprintf(css, sizeof css, "window { background-color: rgba(%d,%d,%d,%.3f); }", color.red,
                color.green, color.blue, color.alpha / 255.0);
  GtkCssProvider* provider = gtk_css_provider_new();
  gtk_css_provider_load_from_data(provider, css, -1, nullptr);
  gtk_style_context_add_provider(gtk_widget_get_style_context(window), GTK_STYLE_PROVIDER(provider),
                                 GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  g_object_unref(provider);
}

void set_icon(GtkWindow* window, const WindowIcon& icon) {
  if (icon.width == 0 || icon.height == 0 ||
      icon.rgba.size() != static_cast<std::size_t>(icon.width) * icon.height * 4) {
    return;
  }
  GBytes* bytes = g_bytes_new(icon.rgba.data(), icon.rgba.size());
  GdkPixbuf* pixbuf =
      gdk_pixbuf_new_from_bytes(bytes, GDK_COLORSPACE_RGB, TRUE, 8, static_cast<int>(icon.width),
                                static_cast<int>(icon.height), static_cast<int>(icon.width * 4));
  gtk_window_set_icon(window, pixbuf);
  g_object_unref(pixbuf);
  g_bytes_unref(bytes);
}

void apply_window_record(GtkWindow* window, const WindowConfig& config) {
  gtk_window_set_title(window, config.title.c_str());
  gtk_window_set_decorated(window, config.decorations);
  gtk_window_set_resizable(window, config.resizable);
  gtk_window_set_deletable(window, config.closable);
  gtk_window_set_accept_focus(window, config.focusable);
  gtk_window_set_focus_on_map(window, config.focus);
  gtk_window_set_keep_above(window, config.always_on_top);
  gtk_window_set_keep_below(window, config.always_on_bottom);
  gtk_window_set_skip_taskbar_hint(window, config.skip_taskbar);
  if (config.center) gtk_window_set_position(window, GTK_WIN_POS_CENTER);
  if (config.maximized) gtk_window_maximize(window);
  if (config.fullscreen) gtk_window_fullscreen(window);
  if (config.visible_on_all_workspaces) gtk_window_stick(window);
}

// The web view zooms the page by the screen's text scale, its resolution against 96 dpi; the
// integer scale factor GTK applies to every size by itself.
double text_scale(GtkWidget* widget) {
  const double resolution = gdk_screen_get_resolution(gtk_widget_get_screen(widget));
  return resolution > 0 ? resolution / 96.0 : 1.0;
}

// The page gets the configured size in CSS pixels at every scale; a window that cannot be resized
// takes its size from the page area.
void size_page_area(Runtime& runtime) {
  const WindowConfig& config = *runtime.window_config;
  GtkWidget* web_view = GTK_WIDGET(runtime.web_view);
  const double scale = text_scale(web_view);
  const auto width = static_cast<gint>(std::lround(config.width * scale));
  const auto height = static_cast<gint>(std::lround(config.height * scale));
  gtk_window_set_default_size(runtime.window, width, height);
  gtk_widget_set_size_request(web_view, width, height);
}

void on_resolution_changed(GdkScreen*, GParamSpec*, gpointer data) {
  size_page_area(*static_cast<Runtime*>(data));
}

}  // namespace

GtkWindow* detach_window(Runtime& runtime) {
  GtkWindow* window = runtime.window;
  if (window == nullptr) return nullptr;
  WebKitWebView* web_view = runtime.web_view;
  g_signal_handlers_disconnect_by_data(webkit_web_view_get_user_content_manager(web_view),
                                       &runtime);
  g_signal_handlers_disconnect_by_data(web_view, &runtime);
  g_signal_handlers_disconnect_by_data(window, &runtime);
  g_signal_handlers_disconnect_by_data(gtk_widget_get_screen(GTK_WIDGET(window)), &runtime);
  stop_on_screen_answers(runtime);
  runtime.window = nullptr;
  runtime.web_view = nullptr;
  return window;
}

std::expected<void, std::string> create_main_window(Runtime& runtime,
                                                    WebKitWebContext* web_context) {
  const WindowConfig& config = *runtime.window_config;
  const AppContext& context = *runtime.context;

  WebKitUserContentManager* manager = webkit_user_content_manager_new();
  if (context.settings.global_bridge) {
    add_script(manager, context.bridge_scripts.core);
    add_style_sheet(manager, UNSEEN_UNTIL_SHOWN);
    if (runtime.folder_dialog) add_script(manager, context.bridge_scripts.dialog);
  }
  if (!webkit_user_content_manager_register_script_message_handler_with_reply(
          manager, BRIDGE_CHANNEL, nullptr)) {
    g_object_unref(manager);
    return std::unexpected("the page bridge's message handler cannot be registered");
  }
  g_signal_connect(manager, "script-message-with-reply-received", G_CALLBACK(on_script_message),
                   &runtime);

  WebKitSettings* settings = webkit_settings_new();
  webkit_settings_set_enable_developer_extras(settings, config.devtools.value_or(false));
  webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);

  auto* web_view = static_cast<WebKitWebView*>(
      g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", web_context, "user-content-manager",
                   manager, "settings", settings, "is-controlled-by-automation",
                   webkit_web_context_is_automation_allowed(web_context), nullptr));
  g_object_unref(settings);
  g_object_unref(manager);
  if (web_view == nullptr) return std::unexpected("the web view cannot be created");

  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  if (window == nullptr) {
    g_object_ref_sink(web_view);
    g_object_unref(web_view);
    return std::unexpected("the window cannot be created");
  }
  runtime.window = GTK_WINDOW(window);
  runtime.web_view = web_view;
  apply_window_record(runtime.window, config);
  if (config.background_color) set_background(window, web_view, *config.background_color);
  if (context.default_window_icon) set_icon(runtime.window, *context.default_window_icon);
  gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(web_view));
  size_page_area(runtime);
  // The zoom follows the screen's resolution, so the size follows it too.
  g_signal_connect(gtk_widget_get_screen(GTK_WIDGET(web_view)), "notify::resolution",
                   G_CALLBACK(on_resolution_changed), &runtime);
  watch_page_draws(runtime);
  hold_first_frame_for_tests(runtime);

  g_signal_connect(web_view, "decide-policy", G_CALLBACK(on_decide_policy), &runtime);
  g_signal_connect(web_view, "create", G_CALLBACK(on_create), &runtime);
  g_signal_connect(web_view, "load-changed", G_CALLBACK(on_load_changed), &runtime);
  g_signal_connect(web_view, "button-press-event", G_CALLBACK(on_button_press), &runtime);
  g_signal_connect(web_view, "web-process-terminated", G_CALLBACK(on_web_process_terminated),
                   &runtime);
  g_signal_connect(window, "destroy", G_CALLBACK(on_destroy), &runtime);

  const std::string url = std::string(ASSET_ORIGIN) + config.url;
  webkit_web_view_load_uri(web_view, url.c_str());
  if (config.visible) gtk_widget_show_all(window);
  return {};
}

}  // namespace host::gtk
