#pragma once
// get() with another connect time-out, so that tests need not wait 30 seconds.
#include <chrono>

#include "net/http_client.hpp"

namespace net {

inline constexpr std::chrono::milliseconds CONNECT_TIMEOUT{30'000};
inline constexpr int MAX_REDIRECTS = 4;
// Interim (1xx) heads allowed before the final one; more is a bad response, not a wait.
inline constexpr int MAX_INTERIM_RESPONSES = 20;
inline constexpr std::string_view USER_AGENT = "nolt-bootstrapper/0.1";

std::expected<Response, std::string> get_with_connect_timeout(std::string_view url,
                                                              const TrustRoots& roots,
                                                              std::chrono::milliseconds timeout,
                                                              Cancel cancel = {});

}  // namespace net
