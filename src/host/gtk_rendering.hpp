#pragma once
// How the web view paints the page; the first-paint benchmark's plain view paints the same way.
#include <webkit2/webkit2.h>

namespace host::gtk {

// The page is painted on the CPU and never composited through GL. Without a GPU, GL is Mesa's
// software rasterizer, in which the web process's GPU painting thread can crash on a busy machine;
// telling it from a hardware driver means loading the driver first, which costs more than the
// CPU needs to paint one small window.
inline void choose_rendering(WebKitSettings* settings) {
  webkit_settings_set_hardware_acceleration_policy(settings,
                                                   WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
}

}  // namespace host::gtk
