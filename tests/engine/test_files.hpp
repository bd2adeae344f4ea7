#pragma once
// Small file helpers for the engine tests.
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace engine_test {

// n bytes that differ from file to file (by seed) and compress poorly.
std::string test_bytes(std::size_t n, unsigned seed);

void write_bytes(const std::filesystem::path& path, std::string_view bytes);
// The whole file, or nullopt when nothing readable is there.
std::optional<std::string> read_bytes(const std::filesystem::path& path);

}  // namespace engine_test
