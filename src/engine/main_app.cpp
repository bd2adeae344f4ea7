/*
 * Detects and stops the main application by running the system tasklist and taskkill tools.
 * is_main_app_running filters tasklist's output by image name and searches its lowercased text for
 * that name. If the tool cannot be found or run, the app counts as not running. kill_main_app
 * checks first, force-kills the process tree, then polls with the supplied pause until the app is
 * gone or the rounds run out. It returns quietly either way.
 */
#include "engine/main_app.hpp"

#include <string>
#include <thread>

#include "os/ascii_text.hpp"
#include "os/process.hpp"
#include "os/system_tool.hpp"
#include "os/utf8_text.hpp"

namespace engine {
namespace {

constexpr const char* IMAGE_NAME = "Nolt.exe";
// Lowercase, because the output is lowercased before the search, so letter case in the listing
// does not matter.
constexpr const char* SOUGHT_TEXT = "nolt.exe";

}  // namespace

bool is_main_app_running() {
  const auto tasklist = os::system_tool_program(os::SystemTool::tasklist);
  if (!tasklist) return false;
  // stderr is captured only so that it cannot block the tool; it is never read.
  auto run = os::run_and_wait(os::Launch{*tasklist,
                                         {"/FI", std::string("IMAGENAME eq ") + IMAGE_NAME, "/NH"},
                                         os::Stream::null_device,
                                         os::Stream::capture,
                                         os::Stream::capture,
                                         {}});
  if (!run) return false;
  const std::string text = os::ascii_lowercase(os::decode_utf8_lossy(std::move(run->out)));
  return text.find(SOUGHT_TEXT) != std::string::npos;
}

void kill_main_app(const std::function<void(std::chrono::milliseconds)>& pause) {
  if (!is_main_app_running()) return;
  // Neither a failed start nor taskkill's status matters: the checks below decide.
  if (const auto taskkill = os::system_tool_program(os::SystemTool::taskkill)) {
    (void)os::run_and_wait(os::Launch{*taskkill,
                                      {"/IM", IMAGE_NAME, "/T", "/F"},
                                      os::Stream::inherit,
                                      os::Stream::null_device,
                                      os::Stream::null_device,
                                      {}});
  }
  // At most 25 checks, 200 ms apart, which is about five seconds. It returns at the first check
  // that finds the app gone.
  for (int round = 0; round < KILL_WAIT_ROUNDS; ++round) {
    if (!is_main_app_running()) return;
    pause(std::chrono::milliseconds(KILL_WAIT_INTERVAL_MS));
  }
}

void kill_main_app() {
  kill_main_app([](std::chrono::milliseconds interval) { std::this_thread::sleep_for(interval); });
}

}  // namespace engine
