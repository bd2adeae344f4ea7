#include "host/assets.hpp"

#include <brotli/decode.h>

#include <memory>

namespace host {

const StoredAsset* find_asset(const EmbeddedAssets& assets, std::string_view path) {
  if (assets.slots.empty()) return nullptr;
  const StoredAsset& slot =
      assets.slots[asset_path_hash(path, assets.hash_seed) % assets.slots.size()];
  return !slot.path.empty() && slot.path == path ? &slot : nullptr;
}

std::expected<std::vector<unsigned char>, std::string> decode_brotli(
    std::span<const unsigned char> stream) {
  constexpr std::size_t STEP = 4096;
  std::unique_ptr<BrotliDecoderState, decltype(&BrotliDecoderDestroyInstance)> decoder(
      BrotliDecoderCreateInstance(nullptr, nullptr, nullptr), &BrotliDecoderDestroyInstance);
  if (!decoder) return std::unexpected("cannot create the Brotli decoder");

  std::vector<unsigned char> out;
  out.reserve(stream.size());
  std::size_t available_in = stream.size();
  const std::uint8_t* next_in = stream.data();
  std::size_t written = 0;
  for (;;) {
    out.resize(written + STEP);
    std::size_t available_out = STEP;
    std::uint8_t* next_out = out.data() + written;
    BrotliDecoderResult result = BrotliDecoderDecompressStream(
        decoder.get(), &available_in, &next_in, &available_out, &next_out, nullptr);
    written += STEP - available_out;
    if (result == BROTLI_DECODER_RESULT_SUCCESS) {
      if (available_in != 0) return std::unexpected("data after the end of the Brotli stream");
      out.resize(written);
      return out;
    }
    if (result == BROTLI_DECODER_RESULT_ERROR) {
      return std::unexpected(std::string("broken Brotli stream: ") +
                             BrotliDecoderErrorString(BrotliDecoderGetErrorCode(decoder.get())));
    }
    if (result == BROTLI_DECODER_RESULT_NEEDS_MORE_INPUT) {
      return std::unexpected("truncated Brotli stream");
    }
  }
}

std::expected<std::optional<std::vector<unsigned char>>, std::string> get_asset(
    const EmbeddedAssets& assets, std::string_view path) {
  const StoredAsset* stored = find_asset(assets, path);
  if (!stored) return std::optional<std::vector<unsigned char>>{};
  auto bytes = decode_brotli(stored->brotli);
  if (!bytes) return std::unexpected(std::string(path) + ": " + bytes.error());
  return std::optional(std::move(*bytes));
}

std::array<std::string_view, 2> script_hashes(const EmbeddedAssets& assets,
                                              std::string_view /*page_path*/) {
  return assets.script_hashes;
}

namespace {

bool has_png_signature(std::span<const unsigned char> content) {
  static constexpr unsigned char SIGNATURE[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  return content.size() >= sizeof SIGNATURE &&
         std::equal(std::begin(SIGNATURE), std::end(SIGNATURE), content.begin());
}

// The HTML patterns of the WHATWG MIME sniffing rules: after leading white space, one of these
// tags (any letter case) followed by a space or ">", or a comment opening.
bool begins_like_html(std::span<const unsigned char> content) {
  std::size_t at = 0;
  if (content.size() >= 3 && content[0] == 0xef && content[1] == 0xbb && content[2] == 0xbf) {
    at = 3;
  }
  while (at < content.size() && (content[at] == ' ' || content[at] == '\t' || content[at] == '\n' ||
                                 content[at] == '\r' || content[at] == '\f')) {
    ++at;
  }
  auto rest = content.subspan(at);
  auto starts_with = [&](std::string_view prefix) {
    if (rest.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
      unsigned char c = rest[i];
      if (c >= 'a' && c <= 'z') c = static_cast<unsigned char>(c - 'a' + 'A');
      if (c != static_cast<unsigned char>(prefix[i])) return false;
    }
    return true;
  };
  if (starts_with("<!--")) return true;
  static constexpr std::string_view TAGS[] = {
      "<!DOCTYPE HTML", "<HTML", "<HEAD",  "<SCRIPT", "<IFRAME", "<H1",   "<DIV", "<FONT",
      "<TABLE",         "<A",    "<STYLE", "<TITLE",  "<B",      "<BODY", "<BR",  "<P"};
  for (std::string_view tag : TAGS) {
    if (starts_with(tag) && rest.size() > tag.size() &&
        (rest[tag.size()] == ' ' || rest[tag.size()] == '>')) {
      return true;
    }
  }
  return false;
}

}  // namespace

std::string media_type_for(std::string_view path, std::span<const unsigned char> content) {
  if (!path.ends_with(".svg")) {
    if (has_png_signature(content)) return "image/png";
    if (begins_like_html(content)) return "text/html";
  }
  auto name = path.substr(path.rfind('/') + 1);
  auto dot = name.rfind('.');
  if (dot == std::string_view::npos) return "application/octet-stream";
  auto extension = name.substr(dot + 1);
  if (extension == "css") return "text/css";
  if (extension == "js") return "text/javascript";
  return "text/html";  // "html" and every other extension
}

std::expected<AssetResponse, std::string> serve_asset(const EmbeddedAssets& assets,
                                                      std::string_view request_path) {
  if (request_path.ends_with('/')) request_path.remove_suffix(1);
  std::string path = percent_decode(request_path);
  if (path.empty()) path = "index.html";
  if (path.front() != '/') path.insert(path.begin(), '/');

  const StoredAsset* stored = nullptr;
  for (const std::string& candidate :
       {path, path + ".html", path + "/index.html", std::string("/index.html")}) {
    stored = find_asset(assets, candidate);
    if (stored) break;
  }
  if (!stored) return std::unexpected("the page document is not stored");
  auto bytes = decode_brotli(stored->brotli);
  if (!bytes) return std::unexpected(std::string(stored->path) + ": " + bytes.error());
  std::string media_type = media_type_for(stored->path, *bytes);
  return AssetResponse{std::move(*bytes), std::move(media_type), std::string(stored->path)};
}

}  // namespace host
