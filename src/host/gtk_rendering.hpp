#pragma once
// How the web view paints the page; the first-paint benchmark's plain view paints the same way.
#include <glib.h>

namespace host::gtk {

// Skia paints the page on the CPU; only the compositing of its layers uses GL. Without a GPU, GL
// is Mesa's software rasterizer, in which Skia's GPU painting thread can crash on a busy machine;
// telling it from a hardware driver means loading the driver, which costs more than painting one
// small window on the CPU. Without compositing, every frame of the page's animations would be
// painted on the web process's main thread, which then answers the page's scripts late.
// The web process reads it from the environment it inherits, so it is set before that starts,
// while the program has no other thread; a value the user set is kept.
inline void choose_rendering() { g_setenv("WEBKIT_SKIA_ENABLE_CPU_RENDERING", "1", FALSE); }

}  // namespace host::gtk
