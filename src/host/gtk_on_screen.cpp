// Tells the page when what it has drawn is on the screen. The page asks once its frame is drawn
// in the web view's own process; the answer waits for the window to draw the web view after that
// and for the display to have taken those pixels. On a busy machine that can be seconds later.
// Frames of the web view cannot be told apart here, and the one drawn first may be older than the
// ask or miss parts of the page, so until the page has been seen once, the answer also waits for
// the screen to match the page's own rendering (bridge/core.js keeps the page unseen until it
// first asks, so an older frame shows nothing of it).
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <utility>

#include "host/gtk_runtime.hpp"

namespace host::gtk {
namespace {

// A page that draws nothing new sends no frame that would draw the web view again.
constexpr guint DRAW_FALLBACK_MS = 100;
// A page whose rendering the screen never matches is taken as seen after this long.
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

// The web view's area as the display has it.
GdkPixbuf* read_screen(const Runtime& runtime) {
  GtkWidget* view = GTK_WIDGET(runtime.web_view);
  GtkAllocation area{};
  gtk_widget_get_allocation(view, &area);
  GdkWindow* surface = gtk_widget_get_window(view);
  if (surface == nullptr || area.width <= 0 || area.height <= 0) return nullptr;
  // A view with a window of its own starts at that window's origin; the allocation is where the
  // window sits in its parent.
  const bool own_window = gtk_widget_get_has_window(view);
  return gdk_pixbuf_get_from_window(surface, own_window ? 0 : area.x, own_window ? 0 : area.y,
                                    area.width, area.height);
}

// Whether the screen shows the page as its own rendering has it: the two may differ only where
// the page moves softly on its own (at most 2 % of the pixels, sampled at every other one).
bool screen_shows(GdkPixbuf* screen, cairo_surface_t* page) {
  if (cairo_surface_get_type(page) != CAIRO_SURFACE_TYPE_IMAGE ||
      cairo_image_surface_get_format(page) != CAIRO_FORMAT_ARGB32) {
    return false;
  }
  cairo_surface_flush(page);
  const int page_width = cairo_image_surface_get_width(page);
  const int page_height = cairo_image_surface_get_height(page);
  const int page_stride = cairo_image_surface_get_stride(page);
  const unsigned char* page_pixels = cairo_image_surface_get_data(page);
  const int width = gdk_pixbuf_get_width(screen);
  const int height = gdk_pixbuf_get_height(screen);
  const int channels = gdk_pixbuf_get_n_channels(screen);
  const int stride = gdk_pixbuf_get_rowstride(screen);
  const guchar* pixels = gdk_pixbuf_read_pixels(screen);
  if (page_pixels == nullptr || page_width <= 0 || page_height <= 0 || width <= 0 || height <= 0) {
    return false;
  }
  long sampled = 0;
  long differing = 0;
  for (int y = 0; y < height; y += 2) {
    const int page_y = y * page_height / height;
    for (int x = 0; x < width; x += 2) {
      const guchar* on_screen = pixels + y * stride + x * channels;
      // Opaque ARGB32 pixels, one native 32-bit word each.
      std::uint32_t word = 0;
      std::memcpy(&word, page_pixels + page_y * page_stride + (x * page_width / width) * 4, 4);
      const int red = static_cast<int>((word >> 16) & 0xff);
      const int green = static_cast<int>((word >> 8) & 0xff);
      const int blue = static_cast<int>(word & 0xff);
      const int distance = std::abs(on_screen[0] - red) + std::abs(on_screen[1] - green) +
                           std::abs(on_screen[2] - blue);
      ++sampled;
      if (distance > 48) ++differing;
    }
  }
  return differing * 50 <= sampled;
}

void resolve_displayed(Runtime& runtime) {
  for (Reply& reply : std::exchange(runtime.awaiting_display, {})) reply.resolve(nullptr);
}

// Not there yet: the asks wait for the next draw.
void wait_for_next_draw(Runtime& runtime) {
  for (Reply& reply : std::exchange(runtime.awaiting_display, {})) {
    runtime.awaiting_draw.push_back(std::move(reply));
  }
  draw_again_later(runtime);
}

struct Comparison {
  Runtime* runtime;
  GdkPixbuf* screen;
};

void on_page_rendered(GObject* source, GAsyncResult* result, gpointer data) {
  std::unique_ptr<Comparison> comparison(static_cast<Comparison*>(data));
  GError* error = nullptr;
  cairo_surface_t* page =
      webkit_web_view_get_snapshot_finish(WEBKIT_WEB_VIEW(source), result, &error);
  const bool cancelled =
      error != nullptr && g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED);
  if (error != nullptr) g_error_free(error);
  const bool shown = page != nullptr && screen_shows(comparison->screen, page);
  const bool rendered = page != nullptr;
  if (page != nullptr) cairo_surface_destroy(page);
  g_object_unref(comparison->screen);
  // A cancelled comparison belongs to a window that is gone, and so may its runtime be.
  if (cancelled) return;
  Runtime& runtime = *comparison->runtime;
  runtime.page_comparison.reset();
  // A page the web view cannot render is not waited for.
  if (shown || !rendered || g_get_monotonic_time() >= runtime.page_seen_deadline) {
    runtime.page_seen = true;
    resolve_displayed(runtime);
  } else {
    wait_for_next_draw(runtime);
  }
}

gboolean answer_once_displayed(gpointer data) {
  auto& runtime = *static_cast<Runtime*>(data);
  runtime.display_sync = 0;
  if (runtime.window == nullptr || runtime.page_comparison) return G_SOURCE_REMOVE;
  gdk_display_sync(gtk_widget_get_display(GTK_WIDGET(runtime.window)));
  if (runtime.page_seen || g_get_monotonic_time() >= runtime.page_seen_deadline) {
    runtime.page_seen = true;
    resolve_displayed(runtime);
    return G_SOURCE_REMOVE;
  }
  GdkPixbuf* screen = read_screen(runtime);
  if (screen == nullptr) {
    wait_for_next_draw(runtime);
    return G_SOURCE_REMOVE;
  }
  runtime.page_comparison.reset(g_cancellable_new());
  webkit_web_view_get_snapshot(runtime.web_view, WEBKIT_SNAPSHOT_REGION_VISIBLE,
                               WEBKIT_SNAPSHOT_OPTIONS_NONE, runtime.page_comparison.get(),
                               on_page_rendered, new Comparison{&runtime, screen});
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
  if (runtime.page_comparison) {
    g_cancellable_cancel(runtime.page_comparison.get());
    runtime.page_comparison.reset();
  }
  runtime.awaiting_draw.clear();
  runtime.awaiting_display.clear();
}

}  // namespace host::gtk
