#pragma once
// Finding and stopping a running Nolt through the tasklist and taskkill tools.
#include <chrono>
#include <functional>

namespace engine {

inline constexpr int KILL_WAIT_ROUNDS = 25;
inline constexpr int KILL_WAIT_INTERVAL_MS = 200;

bool is_main_app_running();
void kill_main_app();
// The same with the pause between checks supplied, so that tests need not wait for real.
void kill_main_app(const std::function<void(std::chrono::milliseconds)>& pause);

}  // namespace engine
