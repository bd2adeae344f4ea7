#include "main/context_thread.hpp"

#include <pthread.h>

#include <optional>

#include "os/error.hpp"

namespace shell {
namespace {

struct ContextJob {
  const ContextBuilder* build;
  std::optional<host::AppContext> result;
};

void* run_context_job(void* raw) {
  auto* job = static_cast<ContextJob*>(raw);
  job->result.emplace((*job->build)());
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

std::expected<host::AppContext, std::string> build_context_on_large_stack(
    const ContextBuilder& build, std::size_t stack_bytes) {
  ThreadAttributes attributes;
  if (attributes.init_error != 0) {
    return std::unexpected(os::system_error_text(attributes.init_error));
  }
  if (const int error = pthread_attr_setstacksize(&attributes.value, stack_bytes); error != 0) {
    return std::unexpected(os::system_error_text(error));
  }
  ContextJob job{&build, std::nullopt};
  pthread_t thread;
  if (const int error = pthread_create(&thread, &attributes.value, run_context_job, &job);
      error != 0) {
    return std::unexpected(os::system_error_text(error));
  }
  pthread_join(thread, nullptr);
  return std::move(*job.result);
}

}  // namespace shell
