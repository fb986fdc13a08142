// The style's own JSON text reader: a cursor over UTF-8 JSON text that gives the exact messages
// and positions of the style's reading errors, and the parse of a whole text into a plain value.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "common/json.h"
#include "common/result.h"
#include "style/json_numbers.h"

namespace tavlen::style {

// Parses one whole JSON text into a value, with the messages and positions of the style's reader
// ("EOF while parsing a value at line 1 column 0"). A key given twice keeps the place of its first
// occurrence and the value of its last.
Result<Json> parse_json_text(std::string_view text);

// A cursor over JSON text. Every error carries " at line L column C": lines count from 1, the
// column counts the bytes of the line up to the place where reading stopped (0 at a line's start).
// Record readers that read a value inside a larger document use the same cursor the document's
// reader does, so the positions are those of the whole text.
class JsonTextReader {
 public:
  explicit JsonTextReader(std::string_view text) : text_(text) {}

  // Skips white space and gives the next byte without consuming it; none at the end.
  std::optional<char> peek_nonspace();
  void eat() { ++index_; }
  std::size_t index() const { return index_; }

  // An error at the place reached (after the last consumed byte).
  Error error(std::string_view message) const;
  // An error that counts the next, not yet consumed, byte as reached.
  Error peek_error(std::string_view message) const;

  // The rest of true, false or null after its first byte was eaten.
  Status parse_ident(std::string_view rest);
  // A string after its opening quote was eaten; validates escapes and UTF-8.
  Status parse_string(std::string& out);
  // A number at its first byte ("-" or a digit).
  Result<JsonNumber> parse_number();
  // Any well-formed value, thrown away.
  Status skip_value();
  // Any value, kept.
  Result<Json> parse_value();

  // Entering and leaving an array or object at the peeked "[" or "{" (eats it): the 128th level
  // fails with "recursion limit exceeded".
  Status enter();
  void leave() { ++remaining_depth_; }

  // Array and object steps, after enter(). `first` is true until the first element or key.
  Result<bool> next_member(bool& first, char close, const char* eof, const char* expected);
  Result<bool> next_element(bool& first);
  // The next key of an object, or none at its closing brace (which stays unconsumed).
  Result<std::optional<std::string>> next_key(bool& first);
  // The colon after a key.
  Status object_colon();
  // The closing bracket of an array whose elements a reader has taken: surplus elements are
  // "trailing characters". Leaves the level.
  Status end_array();
  // The closing brace of an object whose keys a reader has taken. Leaves the level.
  Status end_object();

  // Only white space may follow the top-level value.
  Status end_of_text();

  // The "invalid type" error for the value at the cursor, which is read to be described
  // ("invalid type: string \"11\", expected f32"); "expected value" where no value starts.
  Error invalid_type_here(std::string_view expected);

 private:
  std::optional<char> peek() const {
    return index_ < text_.size() ? std::optional<char>(text_[index_]) : std::nullopt;
  }
  Error at(std::size_t end, std::string_view message) const;
  Result<unsigned> hex_escape();
  Status parse_escape(std::string& out);

  std::string_view text_;
  std::size_t index_ = 0;
  int remaining_depth_ = 128;
};

// What a reading error says it found: "null", "boolean `true`", "integer `300`",
// "floating point `20.0`", "string \"x\"", "sequence", "map".
std::string describe_number(const JsonNumber& number);
std::string describe_string(std::string_view text);

// The most of a value an error sentence quotes: a longer text is cut at a character's end and
// marked "…", so a huge value never fills the sentence.
inline constexpr std::size_t kQuotedHead = 80;
std::string quoted_head(std::string_view text);
std::string describe_value(const Json& value);

// "invalid type: {found}, expected {expected}".
std::string invalid_type(std::string_view found, std::string_view expected);

}  // namespace tavlen::style
