// Tells the page when what it has drawn is on the screen. The page asks once its frame is drawn
// in the web view's own process; the answer waits for the window to draw the web view after that
// and for the display to have taken those pixels. On a busy machine that can be seconds later.
// Frames of the web view cannot be told apart here, and the one drawn first may be older than the
// ask, so until the page has been seen once, the answer also waits for the web view to show more
// than one flat colour (bridge/core.js keeps the page unseen until it first asks).
#include <cstdlib>
#include <utility>

#include "host/gtk_runtime.hpp"

namespace host::gtk {
namespace {

// A page that draws nothing new sends no frame that would draw the web view again.
constexpr guint DRAW_FALLBACK_MS = 100;
// A page that stays one flat colour is taken as seen after this long.
constexpr gint64 PAGE_SEEN_WAIT_US = 10'000'000;

gboolean draw_again(gpointer data) {
  auto& runtime = *static_cast<Runtime*>(data);
  runtime.draw_fallback = 0;
  if (runtime.web_view != nullptr) gtk_widget_queue_draw(GTK_WIDGET(runtime.web_view));
  return G_SOURCE_REMOVE;
}

void draw_again_later(Runtime& runtime) {
  if (runtime.draw_fallback == 0) {
    runtime.draw_fallback = g_timeout_add(DRAW_FALLBACK_MS, draw_again, &runtime);
  }
}

// Whether the web view's area on the display holds more than its ground: at least 50 pixels that
// differ clearly from its first one.
bool shows_more_than_ground(const Runtime& runtime) {
  GtkWidget* view = GTK_WIDGET(runtime.web_view);
  GtkAllocation area{};
  gtk_widget_get_allocation(view, &area);
  GdkWindow* surface = gtk_widget_get_window(view);
  if (surface == nullptr || area.width <= 0 || area.height <= 0) return false;
  GdkPixbuf* shot = gdk_pixbuf_get_from_window(surface, area.x, area.y, area.width, area.height);
  if (shot == nullptr) return false;
  const int channels = gdk_pixbuf_get_n_channels(shot);
  const int stride = gdk_pixbuf_get_rowstride(shot);
  const guchar* pixels = gdk_pixbuf_read_pixels(shot);
  const int width = gdk_pixbuf_get_width(shot);
  const int height = gdk_pixbuf_get_height(shot);
  int differing = 0;
  for (int y = 0; y < height && differing < 50; ++y) {
    for (int x = 0; x < width; ++x) {
      const guchar* pixel = pixels + y * stride + x * channels;
      const int distance = std::abs(pixel[0] - pixels[0]) + std::abs(pixel[1] - pixels[1]) +
                           std::abs(pixel[2] - pixels[2]);
      if (distance > 48) ++differing;
    }
  }
  g_object_unref(shot);
  return differing >= 50;
}

gboolean answer_once_displayed(gpointer data) {
  auto& runtime = *static_cast<Runtime*>(data);
  runtime.display_sync = 0;
  if (runtime.window == nullptr) return G_SOURCE_REMOVE;
  gdk_display_sync(gtk_widget_get_display(GTK_WIDGET(runtime.window)));
  if (!runtime.page_seen) {
    if (!shows_more_than_ground(runtime) && g_get_monotonic_time() < runtime.page_seen_deadline) {
      for (Reply& reply : std::exchange(runtime.awaiting_display, {})) {
        runtime.awaiting_draw.push_back(std::move(reply));
      }
      draw_again_later(runtime);
      return G_SOURCE_REMOVE;
    }
    runtime.page_seen = true;
  }
  for (Reply& reply : std::exchange(runtime.awaiting_display, {})) reply.resolve(nullptr);
  return G_SOURCE_REMOVE;
}

gboolean on_web_view_drawn(GtkWidget*, cairo_t*, gpointer data) {
  auto& runtime = *static_cast<Runtime*>(data);
  if (runtime.awaiting_draw.empty()) return FALSE;
  for (Reply& reply : std::exchange(runtime.awaiting_draw, {})) {
    runtime.awaiting_display.push_back(std::move(reply));
  }
  if (runtime.draw_fallback != 0) {
    g_source_remove(runtime.draw_fallback);
    runtime.draw_fallback = 0;
  }
  // The window's paint ends after this handler; an idle source runs once it has.
  if (runtime.display_sync == 0) runtime.display_sync = g_idle_add(answer_once_displayed, &runtime);
  return FALSE;
}

}  // namespace

void watch_page_draws(Runtime& runtime) {
  g_signal_connect_after(runtime.web_view, "draw", G_CALLBACK(on_web_view_drawn), &runtime);
}

void answer_when_on_screen(Runtime& runtime, Reply reply) {
  if (runtime.page_seen_deadline == 0) {
    runtime.page_seen_deadline = g_get_monotonic_time() + PAGE_SEEN_WAIT_US;
  }
  runtime.awaiting_draw.push_back(std::move(reply));
  draw_again_later(runtime);
}

// The replies still waiting reject as unanswered, so no promise of the page is left pending.
void stop_on_screen_answers(Runtime& runtime) {
  for (guint* source : {&runtime.draw_fallback, &runtime.display_sync}) {
    if (*source != 0) g_source_remove(*source);
    *source = 0;
  }
  runtime.awaiting_draw.clear();
  runtime.awaiting_display.clear();
}

}  // namespace host::gtk
