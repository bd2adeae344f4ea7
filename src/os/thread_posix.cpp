#include <pthread.h>

#include "os/error.hpp"
#include "os/thread.hpp"

namespace os {
namespace {

void* run_body(void* body) {
  (*static_cast<const std::function<void()>*>(body))();
  return nullptr;
}

// Destroys the attribute object on every path.
struct ThreadAttributes {
  pthread_attr_t value;
  int init_error = pthread_attr_init(&value);
  ~ThreadAttributes() {
    if (init_error == 0) pthread_attr_destroy(&value);
  }
};

}  // namespace

std::expected<void, std::string> run_on_new_thread(const std::function<void()>& body,
                                                   std::size_t stack_bytes) {
  ThreadAttributes attributes;
  if (attributes.init_error != 0) {
    return std::unexpected(system_error_text(attributes.init_error));
  }
  if (const int error = pthread_attr_setstacksize(&attributes.value, stack_bytes); error != 0) {
    return std::unexpected(system_error_text(error));
  }
  pthread_t thread;
  if (const int error = pthread_create(&thread, &attributes.value, run_body,
                                       const_cast<std::function<void()>*>(&body));
      error != 0) {
    return std::unexpected(system_error_text(error));
  }
  pthread_join(thread, nullptr);
  return {};
}

}  // namespace os
