#pragma once
// Fetching one planned file into the install folder through its ".part" temporary file.
#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "engine/event_sink.hpp"
#include "engine/install_paths.hpp"
#include "engine/manifest.hpp"
#include "engine/run_error.hpp"
#include "net/http_client.hpp"

namespace engine {

inline constexpr std::size_t DOWNLOAD_CHUNK_SIZE = 65536;

// The base URL without its trailing "/" characters, one "/", the path exactly as listed.
std::string file_url(std::string_view base_url, std::string_view manifest_path);

// A Content-Length value: blanks around it, an optional "+", decimal digits up to 2^64 - 1.
// Anything else, and no header at all, gives 0.
std::uint64_t content_length_total(const std::optional<std::string>& header_value);

// Sends "file-start", one "download-progress" per chunk written and "file-done" (position of
// count). A non-zero listed size must match the received length; 0 accepts any length. The
// temporary file's name avoids every listed local path (free_temporary_path).
// CANCEL_REQUESTED also ends a wait on the network, as a cancel with the part deleted.
std::expected<void, RunError> download_file(const EventSink& sink, std::string_view base_url,
                                            const ManifestFile& entry,
                                            const std::filesystem::path& install_dir,
                                            std::uint64_t position, std::uint64_t count,
                                            const TakenPaths& taken = {},
                                            const net::TrustRoots& roots = net::builtin_roots());

}  // namespace engine
