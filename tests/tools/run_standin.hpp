#pragma once
// Runs one of the built stand-ins by its full path, capturing both output streams.
#include <string>
#include <vector>

#include "os/process.hpp"

namespace standin_test {

inline std::string standin(const std::string& name) {
  return std::string(NOLT_STANDIN_DIR) + "/" + name;
}

inline os::CapturedRun run(const std::string& name, const std::vector<std::string>& args) {
  auto result = os::run_and_wait(os::Launch{
      standin(name), args, os::Stream::null_device, os::Stream::capture, os::Stream::capture, {}});
  if (!result) return os::CapturedRun{{-1, false}, "", result.error()};
  return *result;
}

}  // namespace standin_test
