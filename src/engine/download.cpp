#include "engine/download.hpp"

#include <filesystem>
#include <span>
#include <vector>

#include "engine/boot_event.hpp"
#include "engine/install_paths.hpp"
#include "engine/part_file.hpp"
#include "engine/run.hpp"
#include "os/files.hpp"

namespace engine {
namespace {

bool is_blank(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v';
}

std::string length_mismatch_text(std::string_view url, std::uint64_t listed, std::uint64_t received,
                                 bool stopped_early) {
  std::string text(url);
  text += ": expected " + std::to_string(listed) + " bytes, received ";
  if (stopped_early) return text + "more (" + std::to_string(received) + " before stopping)";
  return text + std::to_string(received);
}

}  // namespace

std::string file_url(std::string_view base_url, std::string_view manifest_path) {
  while (!base_url.empty() && base_url.back() == '/') base_url.remove_suffix(1);
  std::string url(base_url);
  url += '/';
  url += manifest_path;
  return url;
}

std::uint64_t content_length_total(const std::optional<std::string>& header_value) {
  if (!header_value) return 0;
  std::string_view text = *header_value;
  while (!text.empty() && is_blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && is_blank(text.back())) text.remove_suffix(1);
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return 0;
  std::uint64_t value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return 0;
    const auto digit = static_cast<std::uint64_t>(c - '0');
    if (value > (UINT64_MAX - digit) / 10) return 0;
    value = value * 10 + digit;
  }
  return value;
}

std::expected<void, RunError> download_file(const EventSink& sink, std::string_view base_url,
                                            const ManifestFile& entry,
                                            const std::filesystem::path& install_dir,
                                            std::uint64_t position, std::uint64_t count,
                                            const TakenPaths& taken, const net::TrustRoots& roots) {
  const std::string url = file_url(base_url, entry.path);
  const std::filesystem::path local = local_path(install_dir, entry.path);

  emit_boot_event(sink, FileStartEvent{entry.path});

  // A cancel also ends a request or read that is waiting on the network.
  auto response = net::get(url, roots, net::Cancel{&CANCEL_REQUESTED});
  if (!response) {
    if (CANCEL_REQUESTED.load()) return run_cancelled();
    return run_failure(url + ": " + response.error());
  }
  const std::uint64_t total = content_length_total(response->header("Content-Length"));

  // Folders appear only once the server has answered, so a failed request leaves nothing.
  if (local.has_parent_path()) {
    if (auto made = os::create_folders(local.parent_path()); !made) {
      return run_failure(made.error());
    }
  }

  auto part = PartFile::create(free_temporary_path(local, taken));
  if (!part) return run_failure(part.error());

  std::vector<char> buffer(DOWNLOAD_CHUNK_SIZE, '\0');

  if (CANCEL_REQUESTED.load()) return run_cancelled();

  std::uint64_t received = 0;
  for (;;) {
    auto read = response->read(std::span<char>(buffer));
    if (!read) {
      if (CANCEL_REQUESTED.load()) return run_cancelled();
      part->keep();
      return run_failure(read.error());
    }
    const std::size_t n = *read;
    if (n == 0) break;
    // More than the listed size is already wrong: stop before it fills the disk.
    if (entry.size != 0 && n > entry.size - received) {
      part->keep();
      return run_failure(length_mismatch_text(url, entry.size, received + n, true));
    }
    if (auto written = part->write(std::span<const char>(buffer.data(), n)); !written) {
      part->keep();
      return run_failure(written.error());
    }
    received += n;
    emit_boot_event(sink, DownloadProgressEvent{entry.path, received, total});
    if (CANCEL_REQUESTED.load()) return run_cancelled();
  }

  if (entry.size != 0 && received != entry.size) {
    part->keep();
    return run_failure(length_mismatch_text(url, entry.size, received, false));
  }

  if (auto committed = part->commit(local); !committed) return run_failure(committed.error());

  emit_boot_event(sink, FileDoneEvent{entry.path, position, count});
  return {};
}

}  // namespace engine
