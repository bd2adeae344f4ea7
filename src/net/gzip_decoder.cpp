#include "net/gzip_decoder.hpp"

namespace net {
namespace {

constexpr int GZIP_WINDOW_BITS = 15 + 16;

std::string zlib_error(const z_stream& stream) {
  return std::string("invalid gzip data: ") +
         (stream.msg != nullptr ? stream.msg : "corrupt stream");
}

}  // namespace

GzipDecoder::GzipDecoder(Source source) : source_(std::move(source)) {
  initialised_ = inflateInit2(&stream_, GZIP_WINDOW_BITS) == Z_OK;
}

GzipDecoder::~GzipDecoder() {
  if (initialised_) inflateEnd(&stream_);
}

std::expected<std::size_t, std::string> GzipDecoder::read(std::span<char> out) {
  if (!initialised_) return std::unexpected("gzip decoder could not start");
  if (pending_error_) return std::unexpected(*pending_error_);
  std::size_t produced = 0;
  // Inflates what has arrived into as much of `out` as it fills; waits for the source only while
  // nothing has been produced, so a chunk is neither cut short nor held back.
  while (produced < out.size()) {
    if (stream_.avail_in == 0 && !source_ended_) {
      if (produced > 0) break;
      auto got = source_(input_);
      if (!got) return std::unexpected(got.error());
      if (*got == 0) {
        source_ended_ = true;
      } else {
        stream_.next_in = reinterpret_cast<Bytef*>(input_.data());
        stream_.avail_in = static_cast<uInt>(*got);
      }
    }
    if (stream_.avail_in == 0 && source_ended_) {
      if (produced > 0) break;
      if (inside_member_) return std::unexpected("gzip data ended early");
      return 0;
    }
    if (!inside_member_) {
      // Bytes after a finished member begin the next one.
      if (stream_.total_in > 0 && inflateReset(&stream_) != Z_OK) {
        return fail_after(produced, zlib_error(stream_));
      }
      inside_member_ = true;
    }
    stream_.next_out = reinterpret_cast<Bytef*>(out.data() + produced);
    stream_.avail_out = static_cast<uInt>(out.size() - produced);
    const int status = inflate(&stream_, Z_NO_FLUSH);
    produced = out.size() - stream_.avail_out;
    if (status == Z_STREAM_END) {
      inside_member_ = false;
    } else if (status != Z_OK && status != Z_BUF_ERROR) {
      return fail_after(produced, zlib_error(stream_));
    }
  }
  return produced;
}

std::expected<std::size_t, std::string> GzipDecoder::fail_after(std::size_t produced,
                                                                std::string error) {
  if (produced == 0) return std::unexpected(std::move(error));
  pending_error_ = std::move(error);
  return produced;
}

}  // namespace net
