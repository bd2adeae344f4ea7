#pragma once
// Undoes gzip content coding while the body streams in; concatenated members are read in turn.
#include <zlib.h>

#include <array>
#include <cstddef>
#include <expected>
#include <functional>
#include <optional>
#include <span>
#include <string>

namespace net {

class GzipDecoder {
 public:
  // Gives coded bytes: the count read, 0 at the end of the body, or an error text.
  using Source = std::function<std::expected<std::size_t, std::string>(std::span<char>)>;

  explicit GzipDecoder(Source source);
  GzipDecoder(const GzipDecoder&) = delete;
  GzipDecoder& operator=(const GzipDecoder&) = delete;
  ~GzipDecoder();

  // Decoded bytes: the count, 0 at the end, or an error text (the source's or the decoder's).
  std::expected<std::size_t, std::string> read(std::span<char> out);

 private:
  Source source_;
  z_stream stream_{};
  bool initialised_ = false;
  bool source_ended_ = false;
  bool inside_member_ = false;  // a member has begun and not yet ended
  // Gives the bytes produced so far, keeping `error` for the next read; or the error itself.
  std::expected<std::size_t, std::string> fail_after(std::size_t produced, std::string error);

  std::optional<std::string> pending_error_;
  // One TLS chunk's worth of coded bytes per source read.
  std::array<char, 64 * 1024> input_{};
};

}  // namespace net
