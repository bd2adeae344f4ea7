#pragma once
// The platform's two steps of lock_file: open the file, and try its lock without waiting.
#include <expected>
#include <filesystem>
#include <string>

#include "os/handle.hpp"

namespace os {

std::expected<Handle, std::string> open_lock_file(const std::filesystem::path& path);
// True when this process holds the lock now, false when another holds it.
std::expected<bool, std::string> try_lock(const Handle& file);

}  // namespace os
