#pragma once
// Builds the application context on a thread of its own with an 8 MiB stack and waits for it.
#include <cstddef>
#include <expected>
#include <functional>
#include <string>

#include "host/app_context.hpp"

namespace shell {

inline constexpr std::size_t CONTEXT_THREAD_STACK_BYTES = 8 * 1024 * 1024;

using ContextBuilder = std::function<host::AppContext()>;

// The built context, or the system error text when the thread cannot be started.
std::expected<host::AppContext, std::string> build_context_on_large_stack(
    const ContextBuilder& build, std::size_t stack_bytes = CONTEXT_THREAD_STACK_BYTES);

}  // namespace shell
