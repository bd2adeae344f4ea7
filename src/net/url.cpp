// The basic URL parser of the URL Standard (without state overrides) and its serialiser.
#include "net/url.hpp"

#include <cstdint>

#include "net/url_text.hpp"
#include "os/ascii_text.hpp"

namespace net {
namespace {

// Returned by at() for any index outside the input; at() gives real bytes as 0 to 255, so a byte
// never equals it.
constexpr int END = -1;

// Each state handles one character per step; a step can move pointer_ back so that the next loop
// rereads the same character in a new state.
enum class State {
  scheme_start,
  scheme,
  no_scheme,
  special_relative_or_authority,
  path_or_authority,
  relative,
  relative_slash,
  special_authority_slashes,
  special_authority_ignore_slashes,
  authority,
  host,
  port,
  file,
  file_slash,
  file_host,
  path_start,
  path,
  opaque_path,
  query,
  fragment,
};

bool is_alpha(int c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_digit(int c) { return c >= '0' && c <= '9'; }

// Exactly two characters, a letter and then ':' or '|': "C|" matches, "C:/" does not, because its
// size is 3.
bool is_windows_drive_letter(std::string_view text) {
  return text.size() == 2 && is_alpha(text[0]) && (text[1] == ':' || text[1] == '|');
}

bool is_normalized_windows_drive_letter(std::string_view text) {
  return is_windows_drive_letter(text) && text[1] == ':';
}

// "c:/x" and "c:" match, but "c:x" does not, since a drive letter must be followed by the end, a
// slash, a backslash, '?' or '#'.
bool starts_with_windows_drive_letter(std::string_view text) {
  if (text.size() < 2 || !is_windows_drive_letter(text.substr(0, 2))) return false;
  if (text.size() == 2) return true;
  const char third = text[2];
  return third == '/' || third == '\\' || third == '?' || third == '#';
}

// The encoded form matches in any case, so "%2E" counts as a single dot.
bool is_single_dot(std::string_view segment) {
  return segment == "." || ascii_lowercase(segment) == "%2e";
}

bool is_double_dot(std::string_view segment) {
  const std::string lower = ascii_lowercase(segment);
  return lower == ".." || lower == ".%2e" || lower == "%2e." || lower == "%2e%2e";
}

// A file path made only of a normalized drive letter, such as ["C:"], is kept, so ".." cannot
// climb above the drive; an empty path is left as it is.
void shorten_path(Url& url) {
  if (url.scheme == "file" && url.path.size() == 1 &&
      is_normalized_windows_drive_letter(url.path[0])) {
    return;
  }
  if (!url.path.empty()) url.path.pop_back();
}

// Leading and trailing C0 controls and spaces go; tabs and newlines go everywhere.
std::string clean_input(std::string_view input) {
  // The comparison is unsigned, so bytes from 0x80 up are kept.
  auto is_c0_or_space = [](char c) { return static_cast<unsigned char>(c) <= 0x20; };
  while (!input.empty() && is_c0_or_space(input.front())) input.remove_prefix(1);
  while (!input.empty() && is_c0_or_space(input.back())) input.remove_suffix(1);
  std::string cleaned;
  cleaned.reserve(input.size());
  for (char c : input) {
    if (c != '\t' && c != '\n' && c != '\r') cleaned += c;
  }
  return cleaned;
}

// One Parser serves one parse. pointer_ indexes input_ and may be moved back, even to -1, before
// run() advances it; buffer_ gathers the scheme, authority, host, port, path segment or query
// being read.
class Parser {
 public:
  Parser(std::string input, const Url* base) : input_(std::move(input)), base_(base) {}

  // After the last character, step sees END once more at pointer_ == size. A state that backs up
  // on END is followed by another END step. For "a:b", steps run at 0, 1, 2 and then 3, and the
  // result is returned at 3.
  std::expected<Url, UrlError> run() {
    while (true) {
      if (auto failure = step(at(pointer_))) return std::unexpected(*failure);
      if (pointer_ >= static_cast<std::ptrdiff_t>(input_.size())) return url_;
      ++pointer_;
    }
  }

 private:
  // The byte is widened through unsigned char, so high bytes stay positive and distinct from END.
  int at(std::ptrdiff_t index) const {
    if (index < 0 || static_cast<std::size_t>(index) >= input_.size()) return END;
    return static_cast<unsigned char>(input_[static_cast<std::size_t>(index)]);
  }

  // Gives an empty view for any index before the start or at or after the end.
  std::string_view remaining_from(std::ptrdiff_t index) const {
    if (index < 0 || static_cast<std::size_t>(index) >= input_.size()) return {};
    return std::string_view(input_).substr(static_cast<std::size_t>(index));
  }

  // The text after the current character.
  std::string_view remaining() const { return remaining_from(pointer_ + 1); }

  bool special() const { return is_special_scheme(url_.scheme); }

  // Used when a relative input names no authority of its own, so it keeps the base's user,
  // password, host and port.
  void copy_authority_from_base() {
    url_.username = base_->username;
    url_.password = base_->password;
    url_.host = base_->host;
    url_.port = base_->port;
  }

  // One character (or the end) in the current state; a value is a parse failure.
  std::optional<UrlError> step(int c) {
    switch (state_) {
      case State::scheme_start:
      case State::scheme:
      case State::no_scheme:
        return scheme_step(c);
      case State::special_relative_or_authority:
      case State::path_or_authority:
      case State::relative:
      case State::relative_slash:
        relative_step(c);
        return std::nullopt;
      case State::special_authority_slashes:
      case State::special_authority_ignore_slashes:
      case State::authority:
        return authority_step(c);
      case State::host:
        return host_step(c);
      case State::port:
        return port_step(c);
      case State::file:
        file_start_step(c);
        return std::nullopt;
      case State::file_slash:
        file_slash_step(c);
        return std::nullopt;
      case State::file_host:
        return file_host_step(c);
      case State::path_start:
      case State::path:
      case State::opaque_path:
        path_step(c);
        return std::nullopt;
      case State::query:
      case State::fragment:
        query_or_fragment_step(c);
        return std::nullopt;
    }
    return std::nullopt;
  }

  // Where a host, a port or a path segment ends.
  bool ends_component(int c) const {
    return c == END || c == '/' || c == '?' || c == '#' || (special() && c == '\\');
  }

  void start_query() {
    url_.query = "";
    state_ = State::query;
  }

  void start_fragment() {
    url_.fragment = "";
    state_ = State::fragment;
  }

  // In the scheme state, a character that cannot belong to a scheme (or the end) clears the buffer
  // and sets pointer_ to -1. run() then restarts at 0 in no_scheme. For "ab/c", the input is
  // reread from 'a' as relative.
  std::optional<UrlError> scheme_step(int c) {
    if (state_ == State::scheme_start) {
      if (is_alpha(c)) {
        buffer_ += os::ascii_lower(static_cast<char>(c));
        state_ = State::scheme;
      } else {
        state_ = State::no_scheme;
        --pointer_;
      }
    } else if (state_ == State::scheme) {
      if (is_alpha(c) || is_digit(c) || c == '+' || c == '-' || c == '.') {
        buffer_ += os::ascii_lower(static_cast<char>(c));
      } else if (c == ':') {
        end_scheme();
      } else {
        buffer_.clear();
        state_ = State::no_scheme;
        pointer_ = -1;
      }
    } else {
      // Without a base, any input lacking a scheme fails. A base with an opaque path accepts only
      // a fragment, so "#x" against "mailto:a" keeps its scheme, path and query.
      if (base_ == nullptr) return RELATIVE_URL_WITHOUT_BASE;
      if (base_->has_opaque_path && c != '#') return RELATIVE_URL_WITH_CANNOT_BE_A_BASE_BASE;
      if (base_->has_opaque_path) {
        url_.scheme = base_->scheme;
        url_.has_opaque_path = true;
        url_.opaque_path = base_->opaque_path;
        url_.query = base_->query;
        start_fragment();
      } else {
        state_ = base_->scheme != "file" ? State::relative : State::file;
        --pointer_;
      }
    }
    return std::nullopt;
  }

  // The ":" after a scheme: what follows depends on the scheme and the base.
  void end_scheme() {
    url_.scheme = std::move(buffer_);
    buffer_.clear();
    if (url_.scheme == "file") {
      state_ = State::file;
    } else if (special() && base_ != nullptr && base_->scheme == url_.scheme) {
      state_ = State::special_relative_or_authority;
    } else if (special()) {
      state_ = State::special_authority_slashes;
    } else if (remaining().starts_with('/')) {
      state_ = State::path_or_authority;
      ++pointer_;
    } else {
      url_.has_opaque_path = true;
      state_ = State::opaque_path;
    }
  }

  // The states that choose between an authority of the input's own and the base's.
  void relative_step(int c) {
    switch (state_) {
      case State::special_relative_or_authority:
        // Two slashes lead to an authority of the input's own; anything else is reread as relative
        // to the base.
        if (c == '/' && remaining().starts_with('/')) {
          state_ = State::special_authority_ignore_slashes;
          ++pointer_;
        } else {
          state_ = State::relative;
          --pointer_;
        }
        return;
      case State::path_or_authority:
        if (c == '/') {
          state_ = State::authority;
        } else {
          state_ = State::path;
          --pointer_;
        }
        return;
      case State::relative:
        url_.scheme = base_->scheme;
        if (c == '/' || (special() && c == '\\')) {
          state_ = State::relative_slash;
          return;
        }
        copy_authority_from_base();
        url_.path = base_->path;
        url_.query = base_->query;
        if (c == '?') {
          start_query();
        } else if (c == '#') {
          start_fragment();
        } else if (c != END) {
          url_.query.reset();
          shorten_path(url_);
          state_ = State::path;
          --pointer_;
        }
        return;
      // "/x" keeps the base's authority and replaces the path, while "//h" names a new authority.
      default:  // relative_slash
        if (special() && (c == '/' || c == '\\')) {
          state_ = State::special_authority_ignore_slashes;
        } else if (c == '/') {
          state_ = State::authority;
        } else {
          copy_authority_from_base();
          state_ = State::path;
          --pointer_;
        }
        return;
    }
  }

  std::optional<UrlError> authority_step(int c) {
    if (state_ == State::special_authority_slashes) {
      state_ = State::special_authority_ignore_slashes;
      if (c == '/' && remaining().starts_with('/')) {
        ++pointer_;
      } else {
        --pointer_;
      }
    } else if (state_ == State::special_authority_ignore_slashes) {
      if (c != '/' && c != '\\') {
        state_ = State::authority;
        --pointer_;
      }
    } else if (c == '@') {
      take_userinfo();
    } else if (ends_component(c)) {
      if (at_sign_seen_ && buffer_.empty()) return EMPTY_HOST;
      pointer_ -= static_cast<std::ptrdiff_t>(buffer_.size()) + 1;
      buffer_.clear();
      state_ = State::host;
    } else {
      buffer_ += static_cast<char>(c);
    }
    return std::nullopt;
  }

  // The buffer before an "@" is user name and password; a later "@" belongs to them too.
  void take_userinfo() {
    if (at_sign_seen_) buffer_.insert(0, "%40");
    at_sign_seen_ = true;
    for (char b : buffer_) {
      if (b == ':' && !password_token_seen_) {
        password_token_seen_ = true;
        continue;
      }
      append_percent_encoded(password_token_seen_ ? url_.password : url_.username,
                             static_cast<unsigned char>(b), EncodeSet::userinfo);
    }
    buffer_.clear();
  }

  std::optional<UrlError> host_step(int c) {
    if (c == ':' && !inside_brackets_) {
      if (buffer_.empty()) return EMPTY_HOST;
      if (auto failure = take_host()) return failure;
      state_ = State::port;
    } else if (ends_component(c)) {
      // The pointer backs up so that path_start sees the terminator. Only special schemes reject
      // an empty host here.
      --pointer_;
      if (special() && buffer_.empty()) return EMPTY_HOST;
      if (auto failure = take_host()) return failure;
      state_ = State::path_start;
    } else {
      if (c == '[') inside_brackets_ = true;
      if (c == ']') inside_brackets_ = false;
      buffer_ += static_cast<char>(c);
    }
    return std::nullopt;
  }

  std::optional<UrlError> take_host() {
    // The second argument is true for non-special schemes.
    auto host = parse_host(buffer_, !special());
    if (!host) return host.error();
    url_.host = std::move(*host);
    buffer_.clear();
    return std::nullopt;
  }

  std::optional<UrlError> port_step(int c) {
    if (is_digit(c)) {
      buffer_ += static_cast<char>(c);
      return std::nullopt;
    }
    if (!ends_component(c)) return INVALID_PORT;
    if (!buffer_.empty()) {
      std::uint32_t value = 0;
      for (char digit : buffer_) {
        value = value * 10 + static_cast<std::uint32_t>(digit - '0');
        if (value > 65535) return INVALID_PORT;
      }
      const auto port = static_cast<std::uint16_t>(value);
      if (default_port(url_.scheme) == port) {
        url_.port.reset();
      } else {
        url_.port = port;
      }
      buffer_.clear();
    }
    state_ = State::path_start;
    --pointer_;
    return std::nullopt;
  }

  // The host is present but empty, so the URL serialises with "//". With a file base, an input
  // starting with a drive letter clears the base path rather than shortening it.
  void file_start_step(int c) {
    url_.scheme = "file";
    url_.host = Host{};
    if (c == '/' || c == '\\') {
      state_ = State::file_slash;
    } else if (base_ != nullptr && base_->scheme == "file") {
      url_.host = base_->host;
      url_.path = base_->path;
      url_.query = base_->query;
      if (c == '?') {
        start_query();
      } else if (c == '#') {
        start_fragment();
      } else if (c != END) {
        url_.query.reset();
        if (!starts_with_windows_drive_letter(remaining_from(pointer_))) {
          shorten_path(url_);
        } else {
          url_.path.clear();
        }
        state_ = State::path;
        --pointer_;
      }
    } else {
      state_ = State::path;
      --pointer_;
    }
  }

  void file_slash_step(int c) {
    if (c == '/' || c == '\\') {
      state_ = State::file_host;
      return;
    }
    if (base_ != nullptr && base_->scheme == "file") {
      url_.host = base_->host;
      if (!starts_with_windows_drive_letter(remaining_from(pointer_)) && !base_->path.empty() &&
          is_normalized_windows_drive_letter(base_->path[0])) {
        url_.path.push_back(base_->path[0]);
      }
    }
    state_ = State::path;
    --pointer_;
  }

  std::optional<UrlError> file_host_step(int c) {
    if (c != END && c != '/' && c != '\\' && c != '?' && c != '#') {
      buffer_ += static_cast<char>(c);
      return std::nullopt;
    }
    --pointer_;
    if (is_windows_drive_letter(buffer_)) {
      // The buffer stays: the path state takes it as the first segment.
      state_ = State::path;
    } else if (buffer_.empty()) {
      url_.host = Host{};
      state_ = State::path_start;
    } else {
      auto host = parse_host(buffer_, !special());
      if (!host) return host.error();
      if (host->text == "localhost") host = Host{};
      url_.host = std::move(*host);
      buffer_.clear();
      state_ = State::path_start;
    }
    return std::nullopt;
  }

  void path_step(int c) {
    if (state_ == State::path_start) {
      if (special()) {
        state_ = State::path;
        if (c != '/' && c != '\\') --pointer_;
      } else if (c == '?') {
        start_query();
      } else if (c == '#') {
        start_fragment();
      } else if (c != END) {
        state_ = State::path;
        if (c != '/') --pointer_;
      }
    } else if (state_ == State::path) {
      if (ends_component(c)) {
        end_path_segment(c);
      } else {
        append_percent_encoded(buffer_, static_cast<unsigned char>(c), EncodeSet::path);
      }
    } else if (c == '?') {
      start_query();
    } else if (c == '#') {
      start_fragment();
    } else if (c != END) {
      append_percent_encoded(url_.opaque_path, static_cast<unsigned char>(c),
                             EncodeSet::c0_control);
    }
  }

  // The buffer becomes a path segment, or "." and ".." act on the path.
  void end_path_segment(int c) {
    const bool slash = c == '/' || (special() && c == '\\');
    if (is_double_dot(buffer_)) {
      shorten_path(url_);
      if (!slash) url_.path.emplace_back();
    } else if (is_single_dot(buffer_) && !slash) {
      url_.path.emplace_back();
    } else if (!is_single_dot(buffer_)) {
      if (url_.scheme == "file" && url_.path.empty() && is_windows_drive_letter(buffer_)) {
        buffer_[1] = ':';
      }
      url_.path.push_back(buffer_);
    }
    buffer_.clear();
    if (c == '?') {
      start_query();
    } else if (c == '#') {
      start_fragment();
    }
  }

  // Query text is gathered raw and encoded in one pass at '#' or at the end, with the set chosen
  // by the scheme; fragment characters are encoded one at a time. start_query has already set the
  // query before its text is appended.
  void query_or_fragment_step(int c) {
    if (state_ == State::fragment) {
      if (c != END) {
        append_percent_encoded(*url_.fragment, static_cast<unsigned char>(c), EncodeSet::fragment);
      }
    } else if (c == '#' || c == END) {
      *url_.query +=
          percent_encode(buffer_, special() ? EncodeSet::special_query : EncodeSet::query);
      buffer_.clear();
      if (c == '#') start_fragment();
    } else {
      buffer_ += static_cast<char>(c);
    }
  }

  std::string input_;
  const Url* base_;
  Url url_;
  State state_ = State::scheme_start;
  std::ptrdiff_t pointer_ = 0;
  std::string buffer_;
  // These flags hold state across characters of the authority and host, from one step to the next.
  bool at_sign_seen_ = false;
  bool inside_brackets_ = false;
  bool password_token_seen_ = false;
};

}  // namespace

bool is_special_scheme(std::string_view scheme) {
  return scheme == "http" || scheme == "https" || scheme == "ws" || scheme == "wss" ||
         scheme == "ftp" || scheme == "file";
}

// "file" is special but has no default port, so any port on a file URL is kept.
std::optional<std::uint16_t> default_port(std::string_view scheme) {
  if (scheme == "http" || scheme == "ws") return 80;
  if (scheme == "https" || scheme == "wss") return 443;
  if (scheme == "ftp") return 21;
  return std::nullopt;
}

// Only an input without a scheme needs a base, which may otherwise be null.
std::expected<Url, UrlError> parse_url(std::string_view input, const Url* base) {
  return Parser(clean_input(input), base).run();
}

// The fragment is never included, and an empty path becomes "/": the path [a, b] with the query
// "x=1" gives "/a/b?x=1".
std::string request_target(const Url& url) {
  std::string target;
  if (url.has_opaque_path) {
    target = url.opaque_path;
  } else {
    for (const auto& segment : url.path) target += "/" + segment;
  }
  if (target.empty()) target = "/";
  if (url.query) target += "?" + *url.query;
  return target;
}

std::string serialize(const Url& url) {
  std::string out = url.scheme + ":";
  if (url.host) {
    out += "//";
    // The "@" is written whenever either the user name or the password is set; a password alone
    // gives ":p@".
    if (!url.username.empty() || !url.password.empty()) {
      out += url.username;
      if (!url.password.empty()) out += ":" + url.password;
      out += "@";
    }
    out += url.host->text;
    if (url.port) out += ":" + std::to_string(*url.port);
  }
  if (url.has_opaque_path) {
    out += url.opaque_path;
  } else {
    if (!url.host && url.path.size() > 1 && url.path[0].empty()) out += "/.";
    for (const auto& segment : url.path) out += "/" + segment;
  }
  if (url.query) out += "?" + *url.query;
  if (url.fragment) out += "#" + *url.fragment;
  return out;
}

}  // namespace net
