// The reference for the first-paint benchmark: the same web engine showing the same page files in
// a window of the same size, with nothing of the bootstrapper around it. Takes the page's path;
// options such as the driver's "--automation" are passed over. It paints as the program's web view
// does. WebKitWebDriver starts it, so it lets itself be driven.
#include <webkit2/webkit2.h>

#include <cstdio>

#include "host/gtk_rendering.hpp"

namespace {

WebKitWebView* on_create_web_view(WebKitAutomationSession*, gpointer view) {
  return WEBKIT_WEB_VIEW(view);
}

void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer view) {
  g_signal_connect(session, "create-web-view", G_CALLBACK(on_create_web_view), view);
}

}  // namespace

int main(int argc, char** argv) {
  host::gtk::choose_rendering();
  gtk_init(&argc, &argv);
  const char* page_path = nullptr;
  for (int i = 1; i < argc && page_path == nullptr; ++i) {
    if (!g_str_has_prefix(argv[i], "--")) page_path = argv[i];
  }
  if (page_path == nullptr) {
    std::fputs("usage: plain-view PAGE.html\n", stderr);
    return 2;
  }
  GFile* page = g_file_new_for_commandline_arg(page_path);
  gchar* uri = g_file_get_uri(page);
  g_object_unref(page);

  WebKitWebContext* context = webkit_web_context_get_default();
  webkit_web_context_set_automation_allowed(context, TRUE);
  auto* view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context,
                                            "is-controlled-by-automation", TRUE, nullptr));
  g_signal_connect(context, "automation-started", G_CALLBACK(on_automation_started), view);

  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window), "Plain view");
  gtk_window_set_default_size(GTK_WINDOW(window), 420, 520);
  gtk_window_set_decorated(GTK_WINDOW(window), FALSE);
  gtk_window_set_position(GTK_WINDOW(window), GTK_WIN_POS_CENTER);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
  gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
  webkit_web_view_load_uri(view, uri);
  g_free(uri);
  gtk_widget_show_all(window);
  gtk_main();
  return 0;
}
