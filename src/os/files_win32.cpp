#include <algorithm>
#include <utility>
#include <vector>

#include "os/error.hpp"
#include "os/files.hpp"
#include "os/handle_win32.hpp"

namespace os {
namespace {

// Others may read, replace or delete the file while it is open, as on POSIX.
constexpr DWORD SHARE_ALL = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

std::expected<OutputFile, std::string> open_for_writing(const std::filesystem::path& path,
                                                        DWORD disposition) {
  Handle file = adopt(::CreateFileW(path.c_str(), GENERIC_WRITE, SHARE_ALL, nullptr, disposition,
                                    FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) return std::unexpected(last_error_text());
  return OutputFile(std::move(file));
}

Handle open_for_reading(const std::filesystem::path& path) {
  return adopt(::CreateFileW(path.c_str(), GENERIC_READ, SHARE_ALL, nullptr, OPEN_EXISTING,
                             FILE_ATTRIBUTE_NORMAL, nullptr));
}

bool is_folder(const std::filesystem::path& path) {
  const DWORD attributes = ::GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

}  // namespace

std::expected<FileInfo, std::string> file_info(const std::filesystem::path& path) {
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (!::GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) {
    return std::unexpected(last_error_text());
  }
  const std::uint64_t length =
      (static_cast<std::uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
  return FileInfo{length, (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0};
}

std::expected<void, std::string> OutputFile::write_all(std::span<const char> bytes) {
  if (!handle_) return std::unexpected(system_error_text(ERROR_INVALID_HANDLE));
  while (!bytes.empty()) {
    const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 30));
    DWORD written = 0;
    if (!::WriteFile(native(handle_), bytes.data(), chunk, &written, nullptr)) {
      return std::unexpected(last_error_text());
    }
    // A write that takes nothing and reports no error would otherwise repeat for ever.
    if (written == 0) return std::unexpected(system_error_text(ERROR_WRITE_FAULT));
    bytes = bytes.subspan(written);
  }
  return {};
}

std::expected<void, std::string> OutputFile::close() { return handle_.close(); }

// CREATE_NEW refuses whatever stands there, a link included, and never follows one. Every file
// may be started on Windows; the flag has nothing to add there.
std::expected<OutputFile, std::string> create_exclusive(const std::filesystem::path& path,
                                                        bool /*executable*/) {
  return open_for_writing(path, CREATE_NEW);
}

// Every file may be started on Windows; the flag has nothing to add there.
std::expected<OutputFile, std::string> create_truncate(const std::filesystem::path& path,
                                                       bool /*executable*/) {
  return open_for_writing(path, CREATE_ALWAYS);
}

std::expected<std::string, std::string> read_file(const std::filesystem::path& path) {
  const Handle file = open_for_reading(path);
  if (!file) return std::unexpected(last_error_text());
  std::string content;
  std::vector<char> buffer(65536);
  for (;;) {
    DWORD got = 0;
    if (!::ReadFile(native(file), buffer.data(), static_cast<DWORD>(buffer.size()), &got,
                    nullptr)) {
      return std::unexpected(last_error_text());
    }
    if (got == 0) break;
    content.append(buffer.data(), got);
  }
  return content;
}

std::expected<void, std::string> copy_to_new_file(const std::filesystem::path& from,
                                                  const std::filesystem::path& to) {
  const Handle source = open_for_reading(from);
  if (!source) return std::unexpected(last_error_text());
  // CREATE_NEW refuses whatever stands there, a link included, and never follows one.
  Handle created =
      adopt(::CreateFileW(to.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                          FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  if (!created) return std::unexpected(last_error_text());
  const HANDLE raw = native(created);
  OutputFile target(std::move(created));
  std::expected<void, std::string> copied;
  std::vector<char> buffer(65536);
  for (;;) {
    DWORD got = 0;
    if (!::ReadFile(native(source), buffer.data(), static_cast<DWORD>(buffer.size()), &got,
                    nullptr)) {
      copied = std::unexpected(last_error_text());
      break;
    }
    if (got == 0) break;
    copied = target.write_all(std::span<const char>(buffer.data(), got));
    if (!copied) break;
  }
  if (copied && !::FlushFileBuffers(raw)) copied = std::unexpected(last_error_text());
  if (auto closed = target.close(); copied && !closed) copied = closed;
  // Not much to do if this fails; the error that matters is the copy's.
  if (!copied) ::DeleteFileW(to.c_str());
  return copied;
}

std::expected<void, std::string> rename_replace(const std::filesystem::path& from,
                                                const std::filesystem::path& to) {
  if (!::MoveFileExW(from.c_str(), to.c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    return std::unexpected(last_error_text());
  }
  return {};
}

std::expected<void, std::string> delete_file(const std::filesystem::path& path) {
  if (!::DeleteFileW(path.c_str())) return std::unexpected(last_error_text());
  return {};
}

std::expected<void, std::string> create_folders(const std::filesystem::path& path) {
  if (path.empty() || is_folder(path)) return {};
  // The missing folders from the outermost in.
  std::vector<std::filesystem::path> missing;
  for (std::filesystem::path at = path; !at.empty() && !is_folder(at); at = at.parent_path()) {
    missing.push_back(at);
    if (at == at.parent_path()) break;
  }
  for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
    if (::CreateDirectoryW(it->c_str(), nullptr)) continue;
    const DWORD error = ::GetLastError();
    // Another process may have made it meanwhile.
    if (error == ERROR_ALREADY_EXISTS && is_folder(*it)) continue;
    return std::unexpected(system_error_text(static_cast<int>(error)));
  }
  return {};
}

}  // namespace os
