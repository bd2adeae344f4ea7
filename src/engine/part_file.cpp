#include "engine/part_file.hpp"

#include <utility>

namespace engine {

std::expected<PartFile, std::string> PartFile::create(std::filesystem::path path) {
  // Whatever stands there goes, so that a link can never lead the bytes elsewhere; a folder
  // stays and fails the create. Nothing to do if the delete fails: the create decides.
  (void)os::delete_file(path);
  // Installed files must be able to start, so they carry the execute bits.
  auto file = os::create_exclusive(path, /*executable=*/true);
  if (!file) return std::unexpected(file.error());
  return PartFile(std::move(path), std::move(*file));
}

PartFile::PartFile(std::filesystem::path path, os::OutputFile file)
    : path_(std::move(path)), file_(std::move(file)) {}

PartFile::PartFile(PartFile&& other) noexcept
    : path_(std::move(other.path_)),
      file_(std::move(other.file_)),
      settled_(std::exchange(other.settled_, true)) {}

PartFile::~PartFile() {
  if (settled_) return;
  (void)file_.close();
  // A cancelled download leaves no temporary file; failing to delete it changes nothing.
  (void)os::delete_file(path_);
}

std::expected<void, std::string> PartFile::write(std::span<const char> bytes) {
  return file_.write_all(bytes);
}

void PartFile::keep() {
  settled_ = true;
  (void)file_.close();
}

std::expected<void, std::string> PartFile::commit(const std::filesystem::path& final_path) {
  settled_ = true;
  // A close error can be a late write error; the final file must not get a damaged copy.
  if (auto closed = file_.close(); !closed) return closed;
  return os::rename_replace(path_, final_path);
}

}  // namespace engine
