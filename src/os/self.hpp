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
// The program's arguments as UTF-8, argv[0] first. Windows: from the UTF-16 command line, since
// the narrow list is in the ANSI code page, where most of Unicode has no form.
std::vector<std::string> utf8_arguments(int argc, char** argv);

}  // namespace os
