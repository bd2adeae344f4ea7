// The application handle: events and the exit request cross from any thread to the main loop.
#include "host/gtk_runtime.hpp"

namespace host::gtk {
namespace {

// Attaches a one-shot callback to the default main context; safe from any thread.
template <class Task>
void post_to_main_loop(Task task) {
  auto* owned = new Task(std::move(task));
  GSource* source = g_idle_source_new();
  g_source_set_priority(source, G_PRIORITY_DEFAULT);
  g_source_set_callback(
      source,
      [](gpointer data) -> gboolean {
        (*static_cast<Task*>(data))();
        return G_SOURCE_REMOVE;
      },
      owned, [](gpointer data) { delete static_cast<Task*>(data); });
  g_source_attach(source, g_main_context_default());
  g_source_unref(source);
}

class LoopApp final : public App {
 public:
  explicit LoopApp(std::shared_ptr<LoopLink> link) : link_(std::move(link)) {}

  void emit(std::string_view event, std::string_view payload_json) override {
    bool schedule = false;
    {
      std::lock_guard lock(link_->mutex);
      if (link_->closed) return;
      link_->pending.push_back({std::string(event), std::string(payload_json)});
      schedule = !link_->flush_scheduled;
      link_->flush_scheduled = true;
    }
    if (schedule) post_to_main_loop([link = link_] { flush(*link); });
  }

  void request_exit(int code) override {
    post_to_main_loop([link = link_, code] {
      if (link->runtime != nullptr) link->runtime->end(code);
    });
  }

 private:
  // One flush hands everything queued so far to the page in one batch, in the order sent.
  static void flush(LoopLink& link) {
    std::vector<PendingEvent> batch;
    {
      std::lock_guard lock(link.mutex);
      batch.assign(std::make_move_iterator(link.pending.begin()),
                   std::make_move_iterator(link.pending.end()));
      link.pending.clear();
      link.flush_scheduled = false;
    }
    if (link.runtime != nullptr) deliver_events(*link.runtime, std::move(batch));
  }

  std::shared_ptr<LoopLink> link_;
};

}  // namespace

std::shared_ptr<App> make_loop_app(std::shared_ptr<LoopLink> link) {
  return std::make_shared<LoopApp>(std::move(link));
}

void Runtime::end(int code) {
  if (ending) return;
  ending = true;
  exit_code = code;
  g_main_loop_quit(loop);
}

}  // namespace host::gtk
