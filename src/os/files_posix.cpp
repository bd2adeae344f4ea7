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
  return OutputFile(Handle(fd));
}

std::expected<void, std::string> from_error_code(const std::error_code& error) {
  if (error) return std::unexpected(system_error_text(error.value()));
  return {};
}

int descriptor(const Handle& handle) { return static_cast<int>(handle.get()); }

std::expected<void, std::string> copy_bytes(int in, OutputFile& out) {
  char buffer[65536];
  for (;;) {
    const ssize_t got = ::read(in, buffer, sizeof buffer);
    if (got < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(last_error_text());
    }
    if (got == 0) return {};
    if (auto written = out.write_all(std::span(buffer, static_cast<std::size_t>(got))); !written) {
      return written;
    }
  }
}

}  // namespace

std::expected<FileInfo, std::string> file_info(const std::filesystem::path& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return std::unexpected(last_error_text());
  return FileInfo{static_cast<std::uint64_t>(info.st_size), S_ISDIR(info.st_mode)};
}

std::expected<void, std::string> OutputFile::write_all(std::span<const char> bytes) {
  if (!handle_) return std::unexpected(system_error_text(EBADF));
  while (!bytes.empty()) {
    ssize_t written = ::write(descriptor(handle_), bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(last_error_text());
    }
    bytes = bytes.subspan(static_cast<std::size_t>(written));
  }
  return {};
}

std::expected<void, std::string> OutputFile::close() { return handle_.close(); }

std::expected<OutputFile, std::string> create_exclusive(const std::filesystem::path& path,
                                                        bool executable) {
  return open_for_writing(path, O_EXCL | O_NOFOLLOW, executable ? 0755 : 0666);
}

std::expected<OutputFile, std::string> create_truncate(const std::filesystem::path& path,
                                                       bool executable) {
  return open_for_writing(path, O_TRUNC, executable ? 0755 : 0666);
}

std::expected<std::string, std::string> read_file(const std::filesystem::path& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::unexpected(last_error_text());
  const Handle file(fd);
  std::string content;
  char buffer[65536];
  for (;;) {
    ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(last_error_text());
    }
    if (got == 0) break;
    content.append(buffer, static_cast<std::size_t>(got));
  }
  return content;
}

std::expected<void, std::string> copy_to_new_file(const std::filesystem::path& from,
                                                  const std::filesystem::path& to) {
  const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return std::unexpected(last_error_text());
  const Handle source(in);
  struct stat info {};
  if (::fstat(in, &info) != 0) return std::unexpected(last_error_text());
  // O_EXCL alone already refuses a link as the last component; O_NOFOLLOW says so plainly.
  const int out =
      ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, info.st_mode & 0777);
  if (out < 0) return std::unexpected(last_error_text());
  OutputFile file{Handle(out)};
  auto copied = copy_bytes(in, file);
  if (copied && ::fsync(out) != 0) copied = std::unexpected(last_error_text());
  if (auto closed = file.close(); copied && !closed) copied = closed;
  // Not much to do if this fails; the error that matters is the copy's.
  if (!copied) ::unlink(to.c_str());
  return copied;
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
