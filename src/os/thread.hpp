#pragma once
// A thread with a stack of a given size, for work that needs more than the default.
#include <cstddef>
#include <expected>
#include <functional>
#include <string>

namespace os {

// Runs `body` on a new thread with a stack of `stack_bytes` and waits for it to end; the system
// error text when the thread cannot be started.
std::expected<void, std::string> run_on_new_thread(const std::function<void()>& body,
                                                   std::size_t stack_bytes);

}  // namespace os
