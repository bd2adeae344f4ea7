#pragma once
// A pull reader over JSON text for typed records. Syntax errors carry the byte offset where
// they were found; type and field errors start without one and get the reader's position when
// the enclosing record gives up, so positions match what a user sees in the text.
#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace engine {

struct JsonError {
  std::string message;
  std::optional<std::size_t> offset;  // none until the enclosing record fixes it
};

// "message at line L column C": lines from 1, the column counts the line's bytes before offset.
std::string describe_json_error(std::string_view text, const JsonError& error);

// A number as read: an integer when it has no fraction or exponent and fits.
using JsonNumber = std::variant<std::uint64_t, std::int64_t, double>;

// How a found value is named in type errors: null, boolean `true`, integer `5`, ...
std::string describe_found(const JsonNumber& number);
std::string describe_found_string(std::string_view text);

class JsonReader {
 public:
  explicit JsonReader(std::string_view text) : text_(text) {}

  std::size_t index() const { return index_; }
  // Skips JSON white space and gives the next byte without taking it; none at the end.
  std::optional<char> peek_after_whitespace();
  void eat() { ++index_; }
  // Like peek_after_whitespace, but the end of the text is an error: a value was due.
  std::expected<char, JsonError> peek_value();
  // "invalid length N, expected ...", placed by the enclosing record.
  static JsonError invalid_length(std::size_t count, std::string_view expected);

  // Errors at the current byte, or just after the byte about to be read.
  JsonError error_here(std::string_view message) const;
  JsonError error_at_peek(std::string_view message) const;
  // Gives a positionless error its place: the current one.
  void fix_position(JsonError& error) const;

  // After the opening quote: the decoded text, a view into the input or into scratch.
  std::expected<std::string_view, JsonError> parse_string(std::string& scratch);
  // After the first letter of null, true or false: the rest of it.
  std::expected<void, JsonError> parse_ident(std::string_view rest);
  // At a digit, or after a leading minus.
  std::expected<JsonNumber, JsonError> parse_number(bool positive);
  // Skips one well-formed value of any depth, without recursion.
  std::expected<void, JsonError> ignore_value();
  // At a value that is not of the type wanted: reads it for the message "invalid type: ...".
  JsonError invalid_type(std::string_view expected);

  // Array and object steps. `first` tracks the first element or member.
  std::expected<bool, JsonError> has_next_element(bool& first);
  std::expected<void, JsonError> end_array();
  // The next member's key, or none at the closing brace.
  std::expected<std::optional<std::string_view>, JsonError> next_key(bool& first,
                                                                     std::string& scratch);
  std::expected<void, JsonError> parse_colon();
  std::expected<void, JsonError> end_object();
  // Only white space may follow the document.
  std::expected<void, JsonError> end_document();

 private:
  std::optional<char> peek() const;
  std::expected<void, JsonError> parse_escape(std::string& out);
  std::expected<std::uint16_t, JsonError> decode_hex_escape();
  std::expected<void, JsonError> ignore_string();
  std::expected<void, JsonError> ignore_number();
  // ignore_value's steps: a scalar skipped or a container opened (true); the containers that
  // end after a value, giving the one the next value stands in (none: the whole value ended);
  // a member's name and colon.
  std::expected<bool, JsonError> ignore_scalar_or_open(char next);
  std::expected<std::optional<char>, JsonError> close_ended_containers(char frame,
                                                                       bool accept_comma,
                                                                       std::string& open);
  std::expected<void, JsonError> ignore_member_name();

  std::string_view text_;
  std::size_t index_ = 0;
};

}  // namespace engine
