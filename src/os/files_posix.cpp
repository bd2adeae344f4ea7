#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>
#include <utility>

#include "os/error.hpp"
#include "os/files.hpp"

namespace os {
namespace {

std::expected<OutputFile, std::string> open_for_writing(const std::filesystem::path& path,
                                                        int flags, mode_t mode) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | flags, mode);
  if (fd < 0) return std::unexpected(last_error_text());
  return OutputFile(fd);
}

std::expected<void, std::string> from_error_code(const std::error_code& error) {
  if (error) return std::unexpected(system_error_text(error.value()));
  return {};
}

}  // namespace

std::expected<FileInfo, std::string> file_info(const std::filesystem::path& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return std::unexpected(last_error_text());
  return FileInfo{static_cast<std::uint64_t>(info.st_size), S_ISDIR(info.st_mode)};
}

OutputFile::OutputFile(OutputFile&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

OutputFile& OutputFile::operator=(OutputFile&& other) noexcept {
  if (this != &other) {
    // Not much to do if this close fails; callers who care close explicitly.
    if (fd_ >= 0) ::close(fd_);
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

OutputFile::~OutputFile() {
  if (fd_ >= 0) ::close(fd_);
}

std::expected<void, std::string> OutputFile::write_all(std::span<const char> bytes) {
  if (fd_ < 0) return std::unexpected(system_error_text(EBADF));
  while (!bytes.empty()) {
    ssize_t written = ::write(fd_, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(last_error_text());
    }
    bytes = bytes.subspan(static_cast<std::size_t>(written));
  }
  return {};
}

std::expected<void, std::string> OutputFile::close() {
  if (fd_ < 0) return {};
  // The descriptor is gone after close() even when it reports an error.
  if (::close(std::exchange(fd_, -1)) != 0) return std::unexpected(last_error_text());
  return {};
}

std::expected<OutputFile, std::string> create_exclusive(const std::filesystem::path& path) {
  return open_for_writing(path, O_EXCL, 0666);
}

std::expected<OutputFile, std::string> create_truncate(const std::filesystem::path& path,
                                                       bool executable) {
  return open_for_writing(path, O_TRUNC, executable ? 0755 : 0666);
}

std::expected<std::string, std::string> read_file(const std::filesystem::path& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::unexpected(last_error_text());
  std::string content;
  char buffer[65536];
  for (;;) {
    ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got < 0) {
      if (errno == EINTR) continue;
      std::string error = last_error_text();
      ::close(fd);
      return std::unexpected(error);
    }
    if (got == 0) break;
    content.append(buffer, static_cast<std::size_t>(got));
  }
  ::close(fd);
  return content;
}

std::expected<void, std::string> write_file(const std::filesystem::path& path,
                                            std::string_view bytes) {
  auto file = create_truncate(path);
  if (!file) return std::unexpected(file.error());
  if (auto written = file->write_all(bytes); !written) return written;
  return file->close();
}

std::expected<void, std::string> copy_file_replace(const std::filesystem::path& from,
                                                   const std::filesystem::path& to) {
  std::error_code error;
  std::filesystem::copy_file(from, to, std::filesystem::copy_options::overwrite_existing, error);
  return from_error_code(error);
}

std::expected<void, std::string> rename_replace(const std::filesystem::path& from,
                                                const std::filesystem::path& to) {
  if (::rename(from.c_str(), to.c_str()) != 0) return std::unexpected(last_error_text());
  return {};
}

std::expected<void, std::string> delete_file(const std::filesystem::path& path) {
  if (::unlink(path.c_str()) != 0) return std::unexpected(last_error_text());
  return {};
}

std::expected<void, std::string> create_folders(const std::filesystem::path& path) {
  std::error_code error;
  std::filesystem::create_directories(path, error);
  return from_error_code(error);
}

}  // namespace os
