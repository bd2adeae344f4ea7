// Demo and test builds only (NOLT_DEMO_PORT_ENV): the DEMO_PORT environment variable, when it is a
// port number, replaces the built-in endpoint's port. The demo server reads the same variable,
// so one setting moves both, and demo runs on several ports can share one build.
#include <charconv>
#include <cstdlib>
#include <string>

#include "engine/manifest.hpp"

namespace engine {
namespace {

std::string demo_base_url() {
  const std::string built_in = NOLT_BASE_URL;
  const char* value = std::getenv("DEMO_PORT");
  if (value == nullptr) return built_in;
  const std::string_view text(value);
  unsigned port = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), port);
  if (error != std::errc{} || end != text.data() + text.size() || port == 0 || port > 65535) {
    return built_in;
  }
  // The port follows the host; an IPv6 host sits in brackets and holds colons of its own.
  auto host = built_in.find("://") + 3;
  if (built_in[host] == '[') host = built_in.find(']', host);
  const auto colon = built_in.find(':', host);
  return built_in.substr(0, colon) + ":" + std::string(text);
}

const std::string DEMO_BASE_URL = demo_base_url();

}  // namespace

extern const std::string_view DEFAULT_BASE_URL;
const std::string_view DEFAULT_BASE_URL = DEMO_BASE_URL;

}  // namespace engine
