#include "os/error.hpp"
#include "os/handle_win32.hpp"
#include "os/thread.hpp"

namespace os {
namespace {

DWORD WINAPI run_body(LPVOID body) {
  (*static_cast<const std::function<void()>*>(body))();
  return 0;
}

}  // namespace

std::expected<void, std::string> run_on_new_thread(const std::function<void()>& body,
                                                   std::size_t stack_bytes) {
  const Handle thread = adopt(::CreateThread(nullptr, stack_bytes, run_body,
                                             const_cast<std::function<void()>*>(&body),
                                             STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr));
  if (!thread) return std::unexpected(last_error_text());
  ::WaitForSingleObject(native(thread), INFINITE);
  return {};
}

}  // namespace os
