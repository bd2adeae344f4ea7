#pragma once
// Facts about the running process.
#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>
#include <vector>

namespace os {

std::uint32_t current_pid();
// The running program's own full path (/proc/self/exe).
std::expected<std::filesystem::path, std::string> own_executable_path();

}  // namespace os
