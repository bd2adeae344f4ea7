// Kept apart from the fetch so that reading a manifest links without the HTTP client.
#include "engine/manifest.hpp"

namespace engine {

extern const std::string_view DEFAULT_BASE_URL;
constexpr std::string_view DEFAULT_BASE_URL = NOLT_BASE_URL;

}  // namespace engine
