/*
 * A pull reader over JSON text that walks a byte index (index_) forward through the input. Callers
 * drive it step by step: peek_value to see a value, has_next_element and end_array for arrays,
 * next_key, parse_colon and end_object for objects, and end_document at the end. Each step first
 * skips white space. A string comes back as a view into the input when it has no escape, and
 * otherwise as text decoded into a scratch buffer the caller supplies. ignore_value skips a value
 * of any depth with an explicit stack of open containers, and invalid_type reads the offending
 * value so that it can name it in an error message.
 */
#include "engine/json_reader.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <limits>

#include "os/ascii_text.hpp"

namespace engine {
namespace {

// Fixed message texts: error_here and error_at_peek pair each one with a byte offset, and
// describe_json_error adds the line and column.
constexpr std::string_view EOF_LIST = "EOF while parsing a list";
constexpr std::string_view EOF_OBJECT = "EOF while parsing an object";
constexpr std::string_view EOF_STRING = "EOF while parsing a string";
constexpr std::string_view EOF_VALUE = "EOF while parsing a value";
constexpr std::string_view EXPECTED_COLON = "expected `:`";
constexpr std::string_view EXPECTED_LIST_COMMA = "expected `,` or `]`";
constexpr std::string_view EXPECTED_OBJECT_COMMA = "expected `,` or `}`";
constexpr std::string_view EXPECTED_IDENT = "expected ident";
constexpr std::string_view EXPECTED_VALUE = "expected value";
constexpr std::string_view INVALID_ESCAPE = "invalid escape";
constexpr std::string_view INVALID_NUMBER = "invalid number";
constexpr std::string_view NUMBER_OUT_OF_RANGE = "number out of range";
constexpr std::string_view CONTROL_CHARACTER =
    "control character (\\u0000-\\u001F) found while parsing a string";
constexpr std::string_view KEY_MUST_BE_STRING = "key must be a string";
constexpr std::string_view LONE_LEADING_SURROGATE = "lone leading surrogate in hex escape";
constexpr std::string_view TRAILING_COMMA = "trailing comma";
constexpr std::string_view TRAILING_CHARACTERS = "trailing characters";
constexpr std::string_view UNEXPECTED_END_OF_HEX = "unexpected end of hex escape";

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Bytes that end the plain run of a string: the quote, the backslash and control characters.
constexpr std::array<bool, 256> STRING_STOPS = [] {
  // Value-initialised to all false, so bytes 0x80-0xFF stay false and UTF-8 multibyte sequences
  // pass through a plain run untouched.
  std::array<bool, 256> stops{};
  for (int c = 0; c < 0x20; ++c) stops[static_cast<std::size_t>(c)] = true;
  stops['"'] = true;
  stops['\\'] = true;
  return stops;
}();

// Chooses 1 to 4 bytes by range. For example, 0xE9 takes the two-byte branch and gives 0xC0|0x03 =
// 0xC3, then 0x80|0x29 = 0xA9. Surrogate pairs decode to at most 0x10FFFF, which the four-byte
// branch covers.
void append_utf8(std::string& out, std::uint32_t code_point) {
  if (code_point < 0x80) {
    out.push_back(static_cast<char>(code_point));
  } else if (code_point < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (code_point >> 6)));
    out.push_back(static_cast<char>(0x80 | (code_point & 0x3F)));
  } else if (code_point < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (code_point >> 12)));
    out.push_back(static_cast<char>(0x80 | ((code_point >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (code_point & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (code_point >> 18)));
    out.push_back(static_cast<char>(0x80 | ((code_point >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((code_point >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (code_point & 0x3F)));
  }
}

// Whether a lexeme that from_chars found out of range is too large (else it is too small).
bool overflows(std::string_view lexeme) {
  // The sign does not change the magnitude, so it is dropped.
  if (!lexeme.empty() && lexeme.front() == '-') lexeme.remove_prefix(1);
  const std::size_t mantissa_end = lexeme.find_first_of("eE");
  const std::string_view mantissa = lexeme.substr(0, mantissa_end);
  const std::size_t point = mantissa.find('.');
  const std::string_view integer = mantissa.substr(0, point);
  long magnitude = 0;
  // The magnitude is the count of significant integer digits. When the integer part is all zeros,
  // it is instead minus the count of leading zeros in the fraction.
  const std::size_t first_nonzero = integer.find_first_not_of('0');
  if (first_nonzero != std::string_view::npos) {
    magnitude = static_cast<long>(integer.size() - first_nonzero);
  } else if (point != std::string_view::npos) {
    const std::string_view fraction = mantissa.substr(point + 1);
    // For an all-zero fraction, find_first_not_of gives npos, and min caps that at the fraction's
    // length.
    magnitude = -static_cast<long>(std::min(fraction.find_first_not_of('0'), fraction.size()));
  }
  long exponent = 0;
  if (mantissa_end != std::string_view::npos) {
    std::string_view digits = lexeme.substr(mantissa_end + 1);
    bool negative = false;
    if (!digits.empty() && (digits.front() == '+' || digits.front() == '-')) {
      negative = digits.front() == '-';
      digits.remove_prefix(1);
    }
    // Saturates at one billion, so a very long exponent cannot overflow the long.
    for (const char c : digits) exponent = std::min(exponent * 10 + (c - '0'), 1'000'000'000L);
    if (negative) exponent = -exponent;
  }
  // Examples: "1e400" gives 1 + 400 > 0, which is too large, while "0.001e-400" gives -2 - 400,
  // which is too small.
  return magnitude + exponent > 0;
}

}  // namespace

std::string describe_json_error(std::string_view text, const JsonError& error) {
  const std::size_t offset = std::min(error.offset.value_or(0), text.size());
  const std::string_view before = text.substr(0, offset);
  const std::size_t last_break = before.rfind('\n');
  const std::size_t line_start = last_break == std::string_view::npos ? 0 : last_break + 1;
  const auto line =
      1 + std::count(before.begin(), before.begin() + static_cast<long>(line_start), '\n');
  return error.message + " at line " + std::to_string(line) + " column " +
         std::to_string(offset - line_start);
}

// Doubles use fixed notation, and the largest finite double needs over 300 digits, hence the
// 400-byte buffer. A finite whole value gets ".0", so 3.0 reads `3.0`, not `3`.
std::string describe_found(const JsonNumber& number) {
  if (const auto* unsigned_value = std::get_if<std::uint64_t>(&number)) {
    return "integer `" + std::to_string(*unsigned_value) + "`";
  }
  if (const auto* signed_value = std::get_if<std::int64_t>(&number)) {
    return "integer `" + std::to_string(*signed_value) + "`";
  }
  const double value = std::get<double>(number);
  std::array<char, 400> buffer{};
  const auto result =
      std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, std::chars_format::fixed);
  std::string written(buffer.data(), result.ptr);
  if (std::isfinite(value) && written.find('.') == std::string::npos) written += ".0";
  return "floating point `" + written + "`";
}

std::string describe_found_string(std::string_view text) {
  static constexpr char HEX[] = "0123456789abcdef";
  std::string out = "string \"";
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    switch (c) {
      case '\0':
        out += "\\0";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '"':
        out += "\\\"";
        break;
      default:
        if (byte < 0x20 || byte == 0x7F) {
          out += "\\u{";
          if (byte >= 0x10) out.push_back(HEX[byte >> 4]);
          out.push_back(HEX[byte & 0xF]);
          out += "}";
        } else {
          out.push_back(c);
        }
    }
  }
  out += "\"";
  return out;
}

std::optional<char> JsonReader::peek() const {
  if (index_ >= text_.size()) return std::nullopt;
  return text_[index_];
}

std::optional<char> JsonReader::peek_after_whitespace() {
  while (index_ < text_.size()) {
    const char c = text_[index_];
    // Only these four bytes count as white space; anything else, such as a form feed, stops the
    // skip.
    if (c != ' ' && c != '\n' && c != '\t' && c != '\r') return c;
    ++index_;
  }
  return std::nullopt;
}

std::expected<char, JsonError> JsonReader::peek_value() {
  const auto next = peek_after_whitespace();
  // At the end of the text the offset is the text's size.
  if (!next) return std::unexpected(error_at_peek(EOF_VALUE));
  return *next;
}

JsonError JsonReader::invalid_length(std::size_t count, std::string_view expected) {
  return JsonError{
      "invalid length " + std::to_string(count) + ", expected " + std::string(expected),
      std::nullopt};
}

JsonError JsonReader::error_here(std::string_view message) const {
  return JsonError{std::string(message), index_};
}

// Points just past the byte about to be read, so the reported column counts that byte. min keeps
// the offset within the text at its end.
JsonError JsonReader::error_at_peek(std::string_view message) const {
  return JsonError{std::string(message), std::min(text_.size(), index_ + 1)};
}

// An offset that is already set is kept, so a syntax error passed up through enclosing records
// still points where it was found.
void JsonReader::fix_position(JsonError& error) const {
  if (!error.offset) error.offset = index_;
}

// Expects index_ just past the opening quote. If the closing quote comes before any escape, the
// result views the input directly. After the first escape, every run and each decoded escape is
// appended to scratch and the result views scratch. It stays valid only until scratch next
// changes. Example: ab\ncd" gives "ab", a newline, then "cd" in scratch.
std::expected<std::string_view, JsonError> JsonReader::parse_string(std::string& scratch) {
  std::size_t start = index_;
  bool copied = false;
  scratch.clear();
  for (;;) {
    while (index_ < text_.size() && !STRING_STOPS[static_cast<unsigned char>(text_[index_])]) {
      ++index_;
    }
    // An unterminated string reports the end of the text.
    if (index_ == text_.size()) return std::unexpected(error_here(EOF_STRING));
    const char c = text_[index_];
    if (c == '"') {
      const std::string_view run = text_.substr(start, index_ - start);
      ++index_;
      if (!copied) return run;
      scratch.append(run);
      return std::string_view(scratch);
    }
    if (c == '\\') {
      scratch.append(text_.substr(start, index_ - start));
      copied = true;
      ++index_;
      if (auto escaped = parse_escape(scratch); !escaped) return std::unexpected(escaped.error());
      start = index_;
    } else {
      // The raw control byte is consumed first, so the offset lands just after it.
      ++index_;
      return std::unexpected(error_here(CONTROL_CHARACTER));
    }
  }
}

// Expects index_ just past the backslash, and appends the decoded bytes to out.
std::expected<void, JsonError> JsonReader::parse_escape(std::string& out) {
  if (index_ == text_.size()) return std::unexpected(error_here(EOF_STRING));
  const char c = text_[index_++];
  switch (c) {
    case '"':
      out.push_back('"');
      return {};
    case '\\':
      out.push_back('\\');
      return {};
    case '/':
      out.push_back('/');
      return {};
    case 'b':
      out.push_back('\b');
      return {};
    case 'f':
      out.push_back('\f');
      return {};
    case 'n':
      out.push_back('\n');
      return {};
    case 'r':
      out.push_back('\r');
      return {};
    case 't':
      out.push_back('\t');
      return {};
    case 'u':
      break;
    default:
      return std::unexpected(error_here(INVALID_ESCAPE));
  }
  const auto first = decode_hex_escape();
  if (!first) return std::unexpected(first.error());
  // A trailing surrogate (DC00-DFFF) cannot start a pair, so it is rejected.
  if (*first >= 0xDC00 && *first <= 0xDFFF)
    return std::unexpected(error_here(LONE_LEADING_SURROGATE));
  // Anything outside D800-DBFF is a complete code point of at most 0xFFFF and is encoded directly.
  if (*first < 0xD800 || *first > 0xDBFF) {
    append_utf8(out, *first);
    return {};
  }
  // A leading surrogate must be followed by the escape of a trailing one.
  for (const char expected : {'\\', 'u'}) {
    if (index_ == text_.size()) return std::unexpected(error_here(EOF_STRING));
    if (text_[index_] != expected) return std::unexpected(error_here(UNEXPECTED_END_OF_HEX));
    ++index_;
  }
  const auto second = decode_hex_escape();
  if (!second) return std::unexpected(second.error());
  if (*second < 0xDC00 || *second > 0xDFFF) {
    return std::unexpected(error_here(LONE_LEADING_SURROGATE));
  }
  // Takes 10 bits from each half and adds 0x10000. Example: D83D and DE00 give (0x3D << 10 |
  // 0x200) + 0x10000 = 0x1F600.
  append_utf8(out, ((static_cast<std::uint32_t>(*first - 0xD800) << 10) |
                    static_cast<std::uint32_t>(*second - 0xDC00)) +
                       0x10000);
  return {};
}

// With fewer than four bytes left, it jumps to the end so that the EOF error points there.
// Otherwise it takes exactly four hex digits, most significant first, so "00e9" gives 0x00E9. A
// bad digit is consumed before its error, so the offset lands just past it.
std::expected<std::uint16_t, JsonError> JsonReader::decode_hex_escape() {
  if (text_.size() - index_ < 4) {
    index_ = text_.size();
    return std::unexpected(error_here(EOF_STRING));
  }
  std::uint16_t value = 0;
  for (int i = 0; i < 4; ++i) {
    const int digit = os::hex_digit_value(text_[index_++]);
    if (digit < 0) return std::unexpected(error_here(INVALID_ESCAPE));
    value = static_cast<std::uint16_t>((value << 4) | digit);
  }
  return value;
}

// Expects the first letter already eaten. A mismatching byte is consumed first, so the error's
// offset lands just past it.
std::expected<void, JsonError> JsonReader::parse_ident(std::string_view rest) {
  for (const char expected : rest) {
    if (index_ == text_.size()) return std::unexpected(error_here(EOF_VALUE));
    if (text_[index_++] != expected) return std::unexpected(error_here(EXPECTED_IDENT));
  }
  return {};
}

std::expected<JsonNumber, JsonError> JsonReader::parse_number(bool positive) {
  // When positive is false, the caller has already eaten the minus. Start steps back one so the
  // lexeme includes the sign.
  const std::size_t start = positive ? index_ : index_ - 1;
  if (index_ == text_.size()) return std::unexpected(error_here(EOF_VALUE));
  const char lead = text_[index_++];
  // A leading zero may not be followed by another digit; "01" fails with the offset just past the
  // '1'.
  if (lead == '0') {
    if (const auto next = peek(); next && is_digit(*next)) {
      return std::unexpected(error_at_peek(INVALID_NUMBER));
    }
  } else if (lead >= '1' && lead <= '9') {
    while (index_ < text_.size() && is_digit(text_[index_])) ++index_;
  } else {
    return std::unexpected(error_here(INVALID_NUMBER));
  }
  const std::size_t integer_end = index_;
  bool has_exponent = false;
  if (peek() == '.') {
    ++index_;
    const std::size_t digits_start = index_;
    while (index_ < text_.size() && is_digit(text_[index_])) ++index_;
    // A point with no digits after it is an EOF error at the end of the text, and an invalid
    // number otherwise.
    if (index_ == digits_start) {
      return std::unexpected(error_at_peek(index_ == text_.size() ? EOF_VALUE : INVALID_NUMBER));
    }
    has_exponent = peek() == 'e' || peek() == 'E';
  } else {
    has_exponent = peek() == 'e' || peek() == 'E';
  }
  if (has_exponent) {
    ++index_;
    if (peek() == '+' || peek() == '-') ++index_;
    // The exponent needs at least one digit after its optional sign.
    if (index_ == text_.size()) return std::unexpected(error_here(EOF_VALUE));
    if (!is_digit(text_[index_++])) return std::unexpected(error_here(INVALID_NUMBER));
    while (index_ < text_.size() && is_digit(text_[index_])) ++index_;
  }

  const std::string_view lexeme = text_.substr(start, index_ - start);
  // If index_ is still at integer_end, no fraction or exponent was read, so an integer is tried
  // first.
  if (index_ == integer_end) {
    const std::string_view digits = positive ? lexeme : lexeme.substr(1);
    std::uint64_t magnitude = 0;
    // Magnitudes above 2^64-1 make from_chars report an error, and such numbers fall through to
    // the double path.
    const auto parsed = std::from_chars(digits.data(), digits.data() + digits.size(), magnitude);
    if (parsed.ec == std::errc{}) {
      if (positive) return JsonNumber{magnitude};
      // -2^63 is the only magnitude of 2^63 that fits int64. Negating it as int64 would overflow,
      // so it is returned directly.
      constexpr std::uint64_t MIN_MAGNITUDE = std::uint64_t{1} << 63;
      if (magnitude == MIN_MAGNITUDE) return JsonNumber{std::numeric_limits<std::int64_t>::min()};
      // -0 and anything below the smallest integer read as floating point.
      if (magnitude != 0 && magnitude < MIN_MAGNITUDE) {
        return JsonNumber{-static_cast<std::int64_t>(magnitude)};
      }
    }
  }
  double value = 0;
  // from_chars reads the whole lexeme, sign included. When it is out of range, overflows makes too
  // large an error and too small a signed zero: "-1e-400" gives -0.0.
  const auto parsed = std::from_chars(lexeme.data(), lexeme.data() + lexeme.size(), value);
  if (parsed.ec == std::errc::result_out_of_range) {
    if (overflows(lexeme)) return std::unexpected(error_here(NUMBER_OUT_OF_RANGE));
    value = positive ? 0.0 : -0.0;
  }
  return JsonNumber{value};
}

std::expected<void, JsonError> JsonReader::ignore_number() {
  // Returns '\0' at the end without advancing. '\0' is never a digit, so a number cut off by the
  // end is reported as invalid rather than as EOF.
  auto next_or_nul = [this] { return index_ < text_.size() ? text_[index_++] : '\0'; };
  // Entered at the first digit; any minus was eaten by ignore_scalar_or_open.
  const char lead = next_or_nul();
  if (lead == '0') {
    if (const auto next = peek(); next && is_digit(*next)) {
      return std::unexpected(error_at_peek(INVALID_NUMBER));
    }
  } else if (lead >= '1' && lead <= '9') {
    while (index_ < text_.size() && is_digit(text_[index_])) ++index_;
  } else {
    return std::unexpected(error_here(INVALID_NUMBER));
  }
  if (peek() == '.') {
    ++index_;
    const std::size_t digits_start = index_;
    while (index_ < text_.size() && is_digit(text_[index_])) ++index_;
    if (index_ == digits_start) return std::unexpected(error_at_peek(INVALID_NUMBER));
  }
  if (peek() == 'e' || peek() == 'E') {
    ++index_;
    if (peek() == '+' || peek() == '-') ++index_;
    if (!is_digit(next_or_nul())) return std::unexpected(error_here(INVALID_NUMBER));
    while (index_ < text_.size() && is_digit(text_[index_])) ++index_;
  }
  return {};
}

// Expects index_ past the opening quote. It checks the same escapes as parse_string but builds no
// text.
std::expected<void, JsonError> JsonReader::ignore_string() {
  for (;;) {
    while (index_ < text_.size() && !STRING_STOPS[static_cast<unsigned char>(text_[index_])]) {
      ++index_;
    }
    if (index_ == text_.size()) return std::unexpected(error_here(EOF_STRING));
    const char c = text_[index_];
    if (c == '"') {
      ++index_;
      return {};
    }
    if (c != '\\') return std::unexpected(error_here(CONTROL_CHARACTER));
    ++index_;
    if (index_ == text_.size()) return std::unexpected(error_here(EOF_STRING));
    switch (text_[index_++]) {
      case '"':
      case '\\':
      case '/':
      case 'b':
      case 'f':
      case 'n':
      case 'r':
      case 't':
        break;
      case 'u':
        // Only consumed: whether it pairs up matters to nobody here.
        if (auto hex = decode_hex_escape(); !hex) return std::unexpected(hex.error());
        break;
      default:
        return std::unexpected(error_here(INVALID_ESCAPE));
    }
  }
}

// An explicit stack of open containers: a value nested millions deep must not exhaust the
// call stack.
std::expected<void, JsonError> JsonReader::ignore_value() {
  // The container currently being read is in enclosing, not in open. Entering a new container
  // pushes the old enclosing one here.
  std::string open;  // '[' or '{' for each container around the current one
  std::optional<char> enclosing;
  // Trace of [1,{"a":2}]: '[' opens frame '['. 1 is skipped, and the comma keeps frame '['. '{'
  // pushes '[' and opens frame '{', and the name "a": is skipped. 2 is skipped. '}' closes and
  // pops '[' as the frame, then ']' closes with open empty, so the whole value is done.
  for (;;) {
    const auto next = peek_after_whitespace();
    if (!next) return std::unexpected(error_at_peek(EOF_VALUE));
    const auto opened = ignore_scalar_or_open(*next);
    if (!opened) return std::unexpected(opened.error());

    char frame = 0;
    if (*opened) {
      // When nothing encloses the opened container, it is the outermost one, and nothing is
      // pushed.
      if (enclosing) open.push_back(*enclosing);
      frame = *next;
    } else if (enclosing) {
      frame = *enclosing;
    } else {
      return {};  // the value was a lone scalar
    }
    const auto within = close_ended_containers(frame, !*opened, open);
    if (!within) return std::unexpected(within.error());
    // None means the outermost container has closed.
    if (!*within) return {};
    // Each value inside an object is preceded by a name and a colon.
    if (**within == '{') {
      if (auto name = ignore_member_name(); !name) return name;
    }
    enclosing = **within;
  }
}

// For n, t, f, the minus and the quote, the lead byte is eaten before the rest is checked. Digits
// are left for ignore_number, which reads the first one itself.
std::expected<bool, JsonError> JsonReader::ignore_scalar_or_open(char next) {
  std::expected<void, JsonError> scalar;
  switch (next) {
    case 'n':
      eat();
      scalar = parse_ident("ull");
      break;
    case 't':
      eat();
      scalar = parse_ident("rue");
      break;
    case 'f':
      eat();
      scalar = parse_ident("alse");
      break;
    case '-':
      eat();
      scalar = ignore_number();
      break;
    case '0':
    case '1':
    case '2':
    case '3':
    case '4':
    case '5':
    case '6':
    case '7':
    case '8':
    case '9':
      scalar = ignore_number();
      break;
    case '"':
      eat();
      scalar = ignore_string();
      break;
    case '[':
    case '{':
      eat();
      return true;
    default:
      return std::unexpected(error_at_peek(EXPECTED_VALUE));
  }
  if (!scalar) return std::unexpected(scalar.error());
  return false;
}

// accept_comma is false just after a container opens, so "[]" and "{}" close at once. A comma
// there is not taken; it then fails as the next value. After a value, a comma keeps the same
// frame. A closing byte pops the next frame and loops, because several containers can end in a
// row, as in "]]".
std::expected<std::optional<char>, JsonError> JsonReader::close_ended_containers(
    char frame, bool accept_comma, std::string& open) {
  for (;;) {
    const auto after = peek_after_whitespace();
    if (after == ',' && accept_comma) {
      eat();
      return frame;
    }
    const bool closes = (after == ']' && frame == '[') || (after == '}' && frame == '{');
    if (!closes) {
      if (!after) return std::unexpected(error_at_peek(frame == '[' ? EOF_LIST : EOF_OBJECT));
      if (accept_comma) {
        return std::unexpected(
            error_at_peek(frame == '[' ? EXPECTED_LIST_COMMA : EXPECTED_OBJECT_COMMA));
      }
      return frame;  // the first value of the container just opened
    }
    eat();
    // Closing the outermost container ends the value.
    if (open.empty()) return std::nullopt;
    frame = open.back();
    open.pop_back();
    accept_comma = true;
  }
}

std::expected<void, JsonError> JsonReader::ignore_member_name() {
  const auto quote = peek_after_whitespace();
  if (!quote) return std::unexpected(error_at_peek(EOF_OBJECT));
  if (*quote != '"') return std::unexpected(error_at_peek(KEY_MUST_BE_STRING));
  eat();
  if (auto key = ignore_string(); !key) return key;
  const auto colon = peek_after_whitespace();
  if (!colon) return std::unexpected(error_at_peek(EOF_OBJECT));
  if (*colon != ':') return std::unexpected(error_at_peek(EXPECTED_COLON));
  eat();
  return {};
}

// Uses plain peek, so white space must already be skipped, as peek_value does. A scalar is read
// whole, so fix_position puts the offset just past it. A container is only named, so the offset
// stays at its opening byte. A syntax error met while reading the scalar is returned instead, with
// its own offset. At the end of the text, next is '\0' and the result is EXPECTED_VALUE.
JsonError JsonReader::invalid_type(std::string_view expected) {
  std::string found;
  const char next = peek().value_or('\0');
  std::string scratch;
  switch (next) {
    case 'n':
      eat();
      if (auto ident = parse_ident("ull"); !ident) return ident.error();
      found = "null";
      break;
    case 't':
      eat();
      if (auto ident = parse_ident("rue"); !ident) return ident.error();
      found = "boolean `true`";
      break;
    case 'f':
      eat();
      if (auto ident = parse_ident("alse"); !ident) return ident.error();
      found = "boolean `false`";
      break;
    case '-':
    case '0':
    case '1':
    case '2':
    case '3':
    case '4':
    case '5':
    case '6':
    case '7':
    case '8':
    case '9': {
      const bool positive = next != '-';
      if (!positive) eat();
      const auto number = parse_number(positive);
      if (!number) return number.error();
      // For example, -5 reads as integer `-5` and 1.5 as floating point `1.5`.
      found = describe_found(*number);
      break;
    }
    case '"': {
      eat();
      const auto text = parse_string(scratch);
      if (!text) return text.error();
      found = describe_found_string(*text);
      break;
    }
    case '[':
      found = "sequence";
      break;
    case '{':
      found = "map";
      break;
    default:
      return error_at_peek(EXPECTED_VALUE);
  }
  JsonError error{"invalid type: " + found + ", expected " + std::string(expected), std::nullopt};
  fix_position(error);
  return error;
}

// The opening '[' must already be eaten, with first set to true. ']' gives false without being
// eaten, leaving it to end_array. After the first element, a comma is required and eaten. A ']'
// right after that comma is a trailing comma.
std::expected<bool, JsonError> JsonReader::has_next_element(bool& first) {
  const auto next = peek_after_whitespace();
  if (!next) return std::unexpected(error_at_peek(EOF_LIST));
  if (*next == ']') return false;
  if (first) {
    first = false;
    return true;
  }
  if (*next != ',') return std::unexpected(error_at_peek(EXPECTED_LIST_COMMA));
  eat();
  const auto after = peek_after_whitespace();
  if (!after) return std::unexpected(error_at_peek(EOF_VALUE));
  if (*after == ']') return std::unexpected(error_at_peek(TRAILING_COMMA));
  return true;
}

// A comma then ']' is a trailing comma. Any other byte is trailing characters, including a comma
// followed by another value, whose offset is that value's first byte.
std::expected<void, JsonError> JsonReader::end_array() {
  const auto next = peek_after_whitespace();
  if (!next) return std::unexpected(error_at_peek(EOF_LIST));
  if (*next == ']') {
    eat();
    return {};
  }
  if (*next == ',') {
    eat();
    if (peek_after_whitespace() == ']') return std::unexpected(error_at_peek(TRAILING_COMMA));
  }
  return std::unexpected(error_at_peek(TRAILING_CHARACTERS));
}

// Same first-and-comma protocol as has_next_element. '}' gives none without being eaten, leaving
// it to end_object. A comma before the first member is not taken: first is cleared and the comma
// then fails as KEY_MUST_BE_STRING. The key view follows parse_string's lifetime rules for
// scratch.
std::expected<std::optional<std::string_view>, JsonError> JsonReader::next_key(
    bool& first, std::string& scratch) {
  auto next = peek_after_whitespace();
  if (!next) return std::unexpected(error_at_peek(EOF_OBJECT));
  if (*next == '}') return std::nullopt;
  if (*next == ',' && !first) {
    eat();
    next = peek_after_whitespace();
  } else if (first) {
    first = false;
  } else {
    return std::unexpected(error_at_peek(EXPECTED_OBJECT_COMMA));
  }
  if (!next) return std::unexpected(error_at_peek(EOF_VALUE));
  // A '}' here can only follow a comma, because a '}' before the first key already returned none.
  if (*next == '}') return std::unexpected(error_at_peek(TRAILING_COMMA));
  if (*next != '"') return std::unexpected(error_at_peek(KEY_MUST_BE_STRING));
  eat();
  const auto key = parse_string(scratch);
  if (!key) return std::unexpected(key.error());
  return *key;
}

std::expected<void, JsonError> JsonReader::parse_colon() {
  const auto next = peek_after_whitespace();
  if (!next) return std::unexpected(error_at_peek(EOF_OBJECT));
  if (*next != ':') return std::unexpected(error_at_peek(EXPECTED_COLON));
  eat();
  return {};
}

// A comma where the object should close is reported as a trailing comma, whatever follows it.
std::expected<void, JsonError> JsonReader::end_object() {
  const auto next = peek_after_whitespace();
  if (!next) return std::unexpected(error_at_peek(EOF_OBJECT));
  if (*next == '}') {
    eat();
    return {};
  }
  return std::unexpected(error_at_peek(*next == ',' ? TRAILING_COMMA : TRAILING_CHARACTERS));
}

// Skipping moves index_ past trailing white space, so on success index() equals the text's size.
std::expected<void, JsonError> JsonReader::end_document() {
  if (peek_after_whitespace()) return std::unexpected(error_at_peek(TRAILING_CHARACTERS));
  return {};
}

}  // namespace engine
