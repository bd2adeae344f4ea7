#include "main/context_thread.hpp"

#include <optional>

#include "os/thread.hpp"

namespace shell {

std::expected<host::AppContext, std::string> build_context_on_large_stack(
    const ContextBuilder& build, std::size_t stack_bytes) {
  std::optional<host::AppContext> result;
  const auto ran = os::run_on_new_thread([&] { result.emplace(build()); }, stack_bytes);
  if (!ran) return std::unexpected(ran.error());
  return std::move(*result);
}

}  // namespace shell
