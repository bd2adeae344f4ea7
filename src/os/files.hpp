#pragma once
// File operations; every failure carries the system error text.
#include <cstdint>
#include <expected>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "os/handle.hpp"

namespace os {

struct FileInfo {
  std::uint64_t length = 0;
  bool is_directory = false;
};

// Metadata following links.
std::expected<FileInfo, std::string> file_info(const std::filesystem::path& path);

// An open file for writing; closed by the destructor, or explicitly to see the close error.
class OutputFile {
 public:
  OutputFile() = default;
  explicit OutputFile(Handle handle) : handle_(std::move(handle)) {}

  bool is_open() const { return static_cast<bool>(handle_); }
  // Writes every byte, retrying short writes.
  std::expected<void, std::string> write_all(std::span<const char> bytes);
  std::expected<void, std::string> close();

 private:
  Handle handle_;
};

// Creates a new file; fails ("File exists (os error 17)") when anything is there already, a link
// included, which is never followed (links among the folders above are). Mode as create_truncate.
std::expected<OutputFile, std::string> create_exclusive(const std::filesystem::path& path,
                                                        bool executable = false);
// Creates or truncates a file for writing (mode 0666 less the umask; 0755 less the umask when
// executable is set, since installed programs must start).
std::expected<OutputFile, std::string> create_truncate(const std::filesystem::path& path,
                                                       bool executable = false);

std::expected<std::string, std::string> read_file(const std::filesystem::path& path);
// Creates or truncates the file and writes all bytes.
std::expected<void, std::string> write_file(const std::filesystem::path& path,
                                            std::string_view bytes);
// Copies every byte of `from` into `to`, a file this call creates, and flushes it to the disk
// before closing it. `to` is created exclusively and never through a link: when anything stands
// there already (a file, a folder, a link, even a dangling one) the call fails with the system's
// file-exists error and leaves it alone. Once `to` is created, any failure (reading, writing,
// flushing, closing) deletes it again before returning the error, so after the call `to` is
// either the whole copy or absent; only a crash can leave a part of it. The copy gets `from`'s
// permission bits, less the umask.
std::expected<void, std::string> copy_to_new_file(const std::filesystem::path& from,
                                                  const std::filesystem::path& to);
std::expected<void, std::string> rename_replace(const std::filesystem::path& from,
                                                const std::filesystem::path& to);
std::expected<void, std::string> delete_file(const std::filesystem::path& path);
// Creates the folder and every missing parent; an existing folder is success.
std::expected<void, std::string> create_folders(const std::filesystem::path& path);

}  // namespace os
