#pragma once
// The ".part" temporary file of one download. The final file is touched only by commit()'s
// rename. A file that is neither kept nor committed is deleted by the destructor: that is the
// cancelled download; a failed transfer calls keep() and leaves what it wrote.
#include <expected>
#include <filesystem>
#include <span>
#include <string>

#include "os/files.hpp"

namespace engine {

class PartFile {
 public:
  // Deletes whatever file or link stands at the path, then creates the file anew, exclusively.
  static std::expected<PartFile, std::string> create(std::filesystem::path path);

  PartFile(PartFile&& other) noexcept;
  PartFile& operator=(PartFile&&) = delete;
  PartFile(const PartFile&) = delete;
  PartFile& operator=(const PartFile&) = delete;
  ~PartFile();

  std::expected<void, std::string> write(std::span<const char> bytes);
  // Closes and leaves the file on disk.
  void keep();
  // Closes and renames over the final path; on failure the temporary file stays.
  std::expected<void, std::string> commit(const std::filesystem::path& final_path);

 private:
  PartFile(std::filesystem::path path, os::OutputFile file);

  std::filesystem::path path_;
  os::OutputFile file_;
  bool settled_ = false;
};

}  // namespace engine
