// The host commands the GTK host implements: events, the folder dialog and the window.
#include <functional>
#include <unordered_map>

#include "host/command_errors.hpp"
#include "host/gtk_runtime.hpp"

namespace host::gtk {
namespace {

using HostCommand = std::function<void(Runtime&, const nlohmann::json& args, Reply& reply)>;

// A required argument, or the reply is rejected naming it.
const nlohmann::json* required(const nlohmann::json& args, const char* key, Reply& reply) {
  if (!args.is_object() || !args.contains(key)) {
    reply.reject(missing_argument_error(reply.command(), key));
    return nullptr;
  }
  return &args[key];
}

void listen(Runtime& runtime, const nlohmann::json& args, Reply& reply) {
  const auto* event = required(args, "event", reply);
  if (event == nullptr) return;
  const auto* handler = required(args, "handler", reply);
  if (handler == nullptr) return;
  if (!event->is_string()) return reply.reject(argument_not_text_error(reply.command(), "event"));
  if (!handler->is_number_integer())
    return reply.reject("command event:listen: argument \"handler\" is not an integer");
  runtime.listeners[event->get<std::string>()].insert(handler->get<std::int64_t>());
  reply.resolve(*handler);
}

void unlisten(Runtime& runtime, const nlohmann::json& args, Reply& reply) {
  const auto* event = required(args, "event", reply);
  if (event == nullptr) return;
  const auto* id = required(args, "eventId", reply);
  if (id == nullptr) return;
  if (event->is_string() && id->is_number_integer()) {
    const auto found = runtime.listeners.find(event->get<std::string>());
    if (found != runtime.listeners.end()) {
      found->second.erase(id->get<std::int64_t>());
      if (found->second.empty()) runtime.listeners.erase(found);
    }
  }
  reply.resolve(nullptr);
}

// Moves the window through the window manager from the press that is still held; a press that
// has already been let go starts nothing, so the window cannot stick to the pointer.
void start_dragging(Runtime& runtime, const nlohmann::json&, Reply& reply) {
  GdkEvent* press = runtime.last_press.get();
  GdkWindow* surface = gtk_widget_get_window(GTK_WIDGET(runtime.window));
  if (press != nullptr && surface != nullptr) {
    GdkDevice* device = gdk_event_get_device(press);
    GdkModifierType state{};
    if (device != nullptr)
      gdk_window_get_device_position(surface, device, nullptr, nullptr, &state);
    if ((state & GDK_BUTTON1_MASK) != 0) {
      gtk_window_begin_move_drag(runtime.window, 1, static_cast<gint>(press->button.x_root),
                                 static_cast<gint>(press->button.y_root), press->button.time);
    }
  }
  reply.resolve(nullptr);
}

void toggle_maximize(Runtime& runtime, const nlohmann::json&, Reply& reply) {
  if (gtk_window_is_maximized(runtime.window)) {
    gtk_window_unmaximize(runtime.window);
  } else {
    gtk_window_maximize(runtime.window);
  }
  reply.resolve(nullptr);
}

void close_window(Runtime& runtime, const nlohmann::json&, Reply& reply) {
  reply.resolve(nullptr);
  gtk_window_close(runtime.window);
}

GdkWindowState window_state(const Runtime& runtime) {
  GdkWindow* surface = gtk_widget_get_window(GTK_WIDGET(runtime.window));
  return surface == nullptr ? GdkWindowState{} : gdk_window_get_state(surface);
}

int scale(const Runtime& runtime) {
  return gtk_widget_get_scale_factor(GTK_WIDGET(runtime.window));
}

// Sizes and positions answer in physical pixels.
nlohmann::json inner_size(const Runtime& runtime) {
  GtkAllocation area{};
  gtk_widget_get_allocation(GTK_WIDGET(runtime.web_view), &area);
  return {{"width", area.width * scale(runtime)}, {"height", area.height * scale(runtime)}};
}

nlohmann::json outer_size(const Runtime& runtime) {
  gint width = 0;
  gint height = 0;
  gtk_window_get_size(runtime.window, &width, &height);
  return {{"width", width * scale(runtime)}, {"height", height * scale(runtime)}};
}

nlohmann::json position(const Runtime& runtime) {
  gint x = 0;
  gint y = 0;
  gtk_window_get_position(runtime.window, &x, &y);
  return {{"x", x * scale(runtime)}, {"y", y * scale(runtime)}};
}

HostCommand query(std::function<nlohmann::json(const Runtime&)> answer) {
  return [answer = std::move(answer)](Runtime& runtime, const nlohmann::json&, Reply& reply) {
    reply.resolve(answer(runtime));
  };
}

const std::unordered_map<std::string, HostCommand>& host_commands() {
  static const std::unordered_map<std::string, HostCommand> commands = {
      {"event:listen", listen},
      {"event:unlisten", unlisten},
      {"window:start_dragging", start_dragging},
      {"window:internal_toggle_maximize", toggle_maximize},
      {"window:close", close_window},
      {"window:title", query([](const Runtime& r) -> nlohmann::json {
         const char* title = gtk_window_get_title(r.window);
         return title == nullptr ? "" : title;
       })},
      {"window:scale_factor", query([](const Runtime& r) -> nlohmann::json { return scale(r); })},
      {"window:inner_size", query(inner_size)},
      {"window:outer_size", query(outer_size)},
      {"window:inner_position", query(position)},
      {"window:outer_position", query(position)},
      {"window:is_maximized", query([](const Runtime& r) -> nlohmann::json {
         return static_cast<bool>(gtk_window_is_maximized(r.window));
       })},
      {"window:is_minimized", query([](const Runtime& r) -> nlohmann::json {
         return (window_state(r) & GDK_WINDOW_STATE_ICONIFIED) != 0;
       })},
      {"window:is_fullscreen", query([](const Runtime& r) -> nlohmann::json {
         return (window_state(r) & GDK_WINDOW_STATE_FULLSCREEN) != 0;
       })},
      {"window:is_resizable", query([](const Runtime& r) -> nlohmann::json {
         return static_cast<bool>(gtk_window_get_resizable(r.window));
       })},
      {"window:is_decorated", query([](const Runtime& r) -> nlohmann::json {
         return static_cast<bool>(gtk_window_get_decorated(r.window));
       })},
      {"window:is_visible", query([](const Runtime& r) -> nlohmann::json {
         return static_cast<bool>(gtk_widget_get_visible(GTK_WIDGET(r.window)));
       })},
      {"window:is_focused", query([](const Runtime& r) -> nlohmann::json {
         return static_cast<bool>(gtk_window_is_active(r.window));
       })},
      {"window:is_closable", query([](const Runtime& r) -> nlohmann::json {
         return static_cast<bool>(gtk_window_get_deletable(r.window));
       })},
      {"window:is_maximizable",
       query([](const Runtime& r) -> nlohmann::json { return r.window_config->maximizable; })},
      {"window:is_minimizable",
       query([](const Runtime& r) -> nlohmann::json { return r.window_config->minimizable; })},
      {"window:is_always_on_top", query([](const Runtime& r) -> nlohmann::json {
         return (window_state(r) & GDK_WINDOW_STATE_ABOVE) != 0;
       })},
  };
  return commands;
}

}  // namespace

bool run_host_command(Runtime& runtime, const std::string& key, const nlohmann::json& args,
                      Reply& reply) {
  if (key == "dialog:open") {
    if (!runtime.folder_dialog) return false;
    const nlohmann::json options =
        args.is_object() && args.contains("options") ? args["options"] : nlohmann::json::object();
    open_folder_dialog(runtime, options, std::move(reply));
    return true;
  }
  const auto found = host_commands().find(key);
  if (found == host_commands().end()) return false;
  found->second(runtime, args, reply);
  return true;
}

}  // namespace host::gtk
