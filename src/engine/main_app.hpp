#pragma once
// Finding and stopping a running Nolt through the tasklist and taskkill tools.

namespace engine {

inline constexpr int KILL_WAIT_ROUNDS = 25;
inline constexpr int KILL_WAIT_INTERVAL_MS = 200;

bool is_main_app_running();
void kill_main_app();

}  // namespace engine
