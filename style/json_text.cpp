// The style's JSON text reader: tokens, positions and messages.
#include "style/json_text.h"

#include <charconv>
#include <cstdlib>

#include "common/text.h"

namespace tavlen::style {

namespace {

// Walks JSON text with one cursor and yields values, or an error carrying the line and column
// reached. parse_value picks a reader by the next non-space byte and calls itself for array
// elements and object members. Containers go through enter, then next_element or next_key until
// these report the end, then end_array or end_object, which gives the nesting level back. The
// methods share the cursor and the depth counter, and an error winds neither of them back. The
// free functions at the end word what a type error found.
bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Whether an out-of-range decimal text is too large (as opposed to too small) for a double:
// the sign of the decimal exponent of its first non-zero digit decides.
bool overflows(std::string_view number) {
  // The sign says nothing about the size, so it goes before the digits are looked at.
  if (!number.empty() && number[0] == '-') number.remove_prefix(1);
  auto e = number.find_first_of("eE");
  std::string_view mantissa = number.substr(0, e);
  long long exponent = 0;
  if (e != std::string_view::npos) {
    std::string_view digits = number.substr(e + 1);
    bool negative = !digits.empty() && digits[0] == '-';
    if (!digits.empty() && (digits[0] == '-' || digits[0] == '+')) digits.remove_prefix(1);
    for (char c : digits) {
      exponent = exponent * 10 + (c - '0');
      // Ends the loop once the exponent passes a billion, so a long run of digits cannot overflow
      // the long long.
      if (exponent > 1'000'000'000) break;
    }
    if (negative) exponent = -exponent;
  }
  auto point = mantissa.find('.');
  std::string_view whole = mantissa.substr(0, point);
  long long lead = 0;
  auto first = whole.find_first_not_of('0');
  if (first != std::string_view::npos) {
    // The power of ten of the first non-zero digit: 1234 gives 3, and in the branch below 0.001
    // gives -3.
    lead = static_cast<long long>(whole.size() - first) - 1;
  } else if (point != std::string_view::npos) {
    auto fraction = mantissa.substr(point + 1);
    auto nonzero = fraction.find_first_not_of('0');
    lead = nonzero == std::string_view::npos ? -1'000'000'000 : -static_cast<long long>(nonzero) - 1;
  }
  // 1e400 gives 0 + 400, too large; 0.001e-400 gives -3 - 400, too small. The sign is enough
  // because parse_number asks only once from_chars has put the number outside the range of a
  // double.
  return lead + exponent > 0;
}

}  // namespace

std::optional<char> JsonTextReader::peek_nonspace() {
  while (index_ < text_.size() && is_space(text_[index_])) ++index_;
  return peek();
}

Error JsonTextReader::at(std::size_t end, std::string_view message) const {
  std::size_t line = 1, line_start = 0;
  for (std::size_t k = 0; k < end; ++k) {
    if (text_[k] == '\n') {
      ++line;
      line_start = k + 1;
    }
  }
  return err(std::string(message) + " at line " + std::to_string(line) + " column " +
             std::to_string(end - line_start));
}

Error JsonTextReader::error(std::string_view message) const { return at(index_, message); }

// At the end of the text there is no next byte to count, so the place is then the same as that of
// error.
Error JsonTextReader::peek_error(std::string_view message) const {
  return at(index_ < text_.size() ? index_ + 1 : index_, message);
}

Status JsonTextReader::parse_ident(std::string_view rest) {
  for (char expected : rest) {
    if (index_ >= text_.size()) return error("EOF while parsing a value");
    // The byte is consumed before it is compared, so the reported column takes in the one that did
    // not match.
    if (text_[index_++] != expected) return error("expected ident");
  }
  return {};
}

// Four digits give at most 0xFFFF, which may be half of a surrogate pair; parse_escape sorts that
// out. A wrong digit stays unconsumed, hence peek_error.
Result<unsigned> JsonTextReader::hex_escape() {
  unsigned value = 0;
  for (int k = 0; k < 4; ++k) {
    if (index_ >= text_.size()) return error("EOF while parsing a string");
    int digit = hex_value(text_[index_]);
    if (digit < 0) return peek_error("unexpected end of hex escape");
    ++index_;
    value = value * 16 + static_cast<unsigned>(digit);
  }
  return value;
}

Status JsonTextReader::parse_escape(std::string& out) {
  if (index_ >= text_.size()) return error("EOF while parsing a string");
  char c = text_[index_++];
  switch (c) {
    case '"': out += '"'; return {};
    case '\\': out += '\\'; return {};
    case '/': out += '/'; return {};
    case 'b': out += '\b'; return {};
    case 'f': out += '\f'; return {};
    case 'n': out += '\n'; return {};
    case 'r': out += '\r'; return {};
    case 't': out += '\t'; return {};
    case 'u': break;
    default: return error("invalid escape");
  }
  auto first = hex_escape();
  if (!first) return first.take_error();
  unsigned code = *first;
  // A trailing half with no leading half before it stands for no character.
  if (code >= 0xDC00 && code <= 0xDFFF) return error("invalid unicode code point");
  if (code >= 0xD800 && code <= 0xDBFF) {
    // A leading surrogate must be followed at once by the escape of its trailing half.
    if (index_ >= text_.size()) return error("EOF while parsing a string");
    if (text_[index_] != '\\') return peek_error("lone leading surrogate in hex escape");
    ++index_;
    if (index_ >= text_.size()) return error("EOF while parsing a string");
    if (text_[index_] != 'u') return peek_error("lone leading surrogate in hex escape");
    ++index_;
    auto second = hex_escape();
    if (!second) return second.take_error();
    if (*second < 0xDC00 || *second > 0xDFFF) return error("lone leading surrogate in hex escape");
    // Each half carries ten bits. D83D and DE00 give 0x10000 + (0x3D << 10) + 0x200 = 0x1F600; the
    // largest pair gives 0x10FFFF, the last Unicode code point.
    code = 0x10000 + ((code - 0xD800) << 10) + (*second - 0xDC00);
  }
  append_utf8(out, static_cast<char32_t>(code));
  return {};
}

// On success the cursor stands after the closing quote. On failure out keeps the part decoded so
// far, so callers must look at the status first.
Status JsonTextReader::parse_string(std::string& out) {
  out.clear();
  for (;;) {
    if (index_ >= text_.size()) return error("EOF while parsing a string");
    // Unsigned, because where char is signed the bytes from 0x80 up would be negative and be taken
    // for control characters.
    auto c = static_cast<unsigned char>(text_[index_]);
    if (c == '"') {
      ++index_;
      return {};
    }
    if (c == '\\') {
      ++index_;
      if (auto escaped = parse_escape(out); !escaped) return escaped;
    } else if (c < 0x20) {
      ++index_;
      return error("control character (\\u0000-\\u001F) found while parsing a string");
    } else if (c < 0x80) {
      out += static_cast<char>(c);
      ++index_;
    } else {
      // A length of 0 is treated as a malformed sequence, and its first byte is consumed so that
      // the column counts it. Otherwise the whole sequence is copied as it stands.
      auto length = utf8_sequence_length(text_, index_);
      if (length == 0) {
        ++index_;
        return error("invalid unicode code point");
      }
      out.append(text_.substr(index_, length));
      index_ += length;
    }
  }
}

// The grammar is checked by hand while the cursor moves, and only then does from_chars convert the
// token: on its own it would accept forms that JSON forbids, such as 01.
Result<JsonNumber> JsonTextReader::parse_number() {
  std::size_t start = index_;
  bool negative = false;
  if (peek() == '-') {
    negative = true;
    ++index_;
  }
  auto first = peek();
  if (!first) return error("EOF while parsing a value");
  ++index_;
  if (*first == '0') {
    // A leading zero must be the whole integer part: 01 fails at the 1, while 0.5 and 0e3 go on.
    if (auto next = peek(); next && is_digit(*next)) return peek_error("invalid number");
  } else if (is_digit(*first)) {
    while (peek() && is_digit(*peek())) ++index_;
  } else {
    return error("invalid number");
  }
  bool floating = false;
  if (peek() == '.') {
    floating = true;
    ++index_;
    if (!peek()) return peek_error("EOF while parsing a value");
    if (!is_digit(*peek())) return peek_error("invalid number");
    while (peek() && is_digit(*peek())) ++index_;
  }
  if (peek() == 'e' || peek() == 'E') {
    floating = true;
    ++index_;
    if (peek() == '+' || peek() == '-') ++index_;
    auto digit = peek();
    if (!digit) return error("EOF while parsing a value");
    // Consumed before the check, so the error counts the wrong byte just as peek_error does after
    // the point.
    ++index_;
    if (!is_digit(*digit)) return error("invalid number");
    while (peek() && is_digit(*peek())) ++index_;
  }
  std::string_view token = text_.substr(start, index_ - start);
  JsonNumber number;
  // 18446744073709551615 still fits the unsigned kind; one more makes from_chars fail, and the
  // token falls through to the float conversion. Negative numbers do the same below
  // -9223372036854775808.
  if (!floating) {
    if (!negative) {
      std::uint64_t u;
      auto r = std::from_chars(token.data(), token.data() + token.size(), u);
      if (r.ec == std::errc{}) {
        number.kind = JsonNumber::Kind::unsigned_int;
        number.u = u;
        return number;
      }
    } else if (token != "-0") {
      // Minus zero does not come here, since an integer would lose its sign.
      std::int64_t i;
      auto r = std::from_chars(token.data(), token.data() + token.size(), i);
      if (r.ec == std::errc{}) {
        number.kind = JsonNumber::Kind::signed_int;
        number.i = i;
        return number;
      }
    }
  }
  // Floats, minus zero and whole numbers beyond 64 bits.
  number.kind = JsonNumber::Kind::floating;
  auto r = std::from_chars(token.data(), token.data() + token.size(), number.f);
  // Too large is an error, but too small is rounded to a zero that keeps the sign: 1e-400 reads as
  // 0.0 and -1e-400 as -0.0.
  if (r.ec == std::errc::result_out_of_range) {
    if (overflows(token)) return error("number out of range");
    number.f = negative ? -0.0 : 0.0;
  }
  return number;
}

Status JsonTextReader::enter() {
  // Counting down from 128, 127 levels may be open at once and the next one reaches 0. This also
  // bounds how deep parse_value can recurse. The bracket is not yet eaten here, so peek_error is
  // what counts it.
  if (--remaining_depth_ == 0) return peek_error("recursion limit exceeded");
  eat();
  return {};
}

Result<bool> JsonTextReader::next_element(bool& first) {
  auto more = next_member(first, ']', "EOF while parsing a list", "expected `,` or `]`");
  if (!more) return more.take_error();
  return *more;
}

// Steps over the separator before the next member of an array or object; false at its end.
Result<bool> JsonTextReader::next_member(bool& first, char close, const char* eof, const char* expected) {
  auto c = peek_nonspace();
  if (!c) return peek_error(eof);
  // The closing byte is left for end_array or end_object, which eat it and give the level back.
  if (*c == close) return false;
  // A comma before the first element is no separator. In [,1] it is left in place, and parse_value
  // then fails on it with "expected value".
  if (*c == ',' && !first) {
    eat();
    c = peek_nonspace();
  } else if (first) {
    first = false;
  } else {
    return peek_error(expected);
  }
  if (!c) return peek_error("EOF while parsing a value");
  // Only a comma just eaten can lead here, because a closing byte without one has already returned
  // false above.
  if (*c == close) return peek_error("trailing comma");
  return true;
}

Result<std::optional<std::string>> JsonTextReader::next_key(bool& first) {
  auto more = next_member(first, '}', "EOF while parsing an object", "expected `,` or `}`");
  if (!more) return more.take_error();
  // An empty optional means the end of the object; a key that is the empty string comes back as a
  // present value.
  if (!*more) return std::optional<std::string>{};
  auto c = peek_nonspace();
  // c holds a byte here: next_member returns true only with one at the cursor.
  if (*c != '"') return peek_error("key must be a string");
  eat();
  std::string key;
  if (auto read = parse_string(key); !read) return read.take_error();
  return std::optional<std::string>(std::move(key));
}

Status JsonTextReader::object_colon() {
  auto c = peek_nonspace();
  if (!c) return peek_error("EOF while parsing an object");
  if (*c != ':') return peek_error("expected `:`");
  eat();
  return {};
}

// After next_element has returned false this succeeds at once. A reader that takes a fixed number
// of elements may arrive with some left: after two elements of [1,2,3] the comma is eaten and the
// 3 gives "trailing characters", while [1,2,] gives "trailing comma".
Status JsonTextReader::end_array() {
  auto c = peek_nonspace();
  if (!c) return peek_error("EOF while parsing a list");
  if (*c == ']') {
    eat();
    leave();
    return {};
  }
  if (*c != ',') return peek_error("expected `,` or `]`");
  eat();
  auto next = peek_nonspace();
  if (next == ']') return peek_error("trailing comma");
  return peek_error("trailing characters");
}

// The comma is not eaten, so the error is placed on it and not on what follows.
Status JsonTextReader::end_object() {
  auto c = peek_nonspace();
  if (!c) return peek_error("EOF while parsing an object");
  if (*c == '}') {
    eat();
    leave();
    return {};
  }
  if (*c == ',') return peek_error("trailing comma");
  return peek_error("trailing characters");
}

Status JsonTextReader::end_of_text() {
  if (peek_nonspace()) return peek_error("trailing characters");
  return {};
}

// Nested calls use the same cursor and depth counter, so positions and the limit hold for the
// whole text. A failure inside a container is passed up and the partly built container is dropped.
Result<Json> JsonTextReader::parse_value() {
  auto c = peek_nonspace();
  if (!c) return peek_error("EOF while parsing a value");
  switch (*c) {
    case 'n': {
      eat();
      if (auto read = parse_ident("ull"); !read) return read.take_error();
      return Json(nullptr);
    }
    case 't':
    case 'f': {
      eat();
      bool flag = *c == 't';
      if (auto read = parse_ident(flag ? "rue" : "alse"); !read) return read.take_error();
      return Json(flag);
    }
    case '"': {
      eat();
      std::string text;
      if (auto read = parse_string(text); !read) return read.take_error();
      return Json(std::move(text));
    }
    case '[': {
      if (auto entered = enter(); !entered) return entered.take_error();
      Json array = Json::array();
      bool first = true;
      for (;;) {
        auto more = next_element(first);
        if (!more) return more.take_error();
        if (!*more) break;
        auto element = parse_value();
        if (!element) return element;
        array.push_back(std::move(*element));
      }
      if (auto end = end_array(); !end) return end.take_error();
      return array;
    }
    case '{': {
      if (auto entered = enter(); !entered) return entered.take_error();
      Json object = Json::object();
      bool first = true;
      for (;;) {
        auto key = next_key(first);
        if (!key) return key.take_error();
        if (!*key) break;
        if (auto colon = object_colon(); !colon) return colon.take_error();
        auto member = parse_value();
        if (!member) return member;
        // Indexing finds a member that is already there, so {"a":1,"a":2} overwrites the 1 with 2.
        object[**key] = std::move(*member);
      }
      if (auto end = end_object(); !end) return end.take_error();
      return object;
    }
    default:
      if (*c == '-' || is_digit(*c)) {
        auto number = parse_number();
        if (!number) return number.take_error();
        // The kind is carried over into the value's own number type, which lets describe_value
        // still tell 20 from 20.0.
        switch (number->kind) {
          case JsonNumber::Kind::unsigned_int: return Json(number->u);
          case JsonNumber::Kind::signed_int: return Json(number->i);
          case JsonNumber::Kind::floating: return Json(number->f);
        }
      }
      return peek_error("expected value");
  }
}

Status JsonTextReader::skip_value() {
  // The value is built in full and dropped, so skipped text meets the same syntax checks and depth
  // limit as kept text, at the cost of the memory.
  auto value = parse_value();
  if (!value) return value.take_error();
  return {};
}

// A scalar is read to its end, and if it is malformed its own reading error is returned instead of
// the type error. Arrays and objects are named by their bracket alone and not read.
Error JsonTextReader::invalid_type_here(std::string_view expected) {
  auto c = peek_nonspace();
  if (!c) return peek_error("EOF while parsing a value");
  std::string found;
  if (*c == 'n' || *c == 't' || *c == 'f') {
    eat();
    std::string_view rest = *c == 'n' ? "ull" : *c == 't' ? "rue" : "alse";
    if (auto read = parse_ident(rest); !read) return read.take_error();
    found = *c == 'n' ? "null" : *c == 't' ? "boolean `true`" : "boolean `false`";
  } else if (*c == '-' || is_digit(*c)) {
    auto number = parse_number();
    if (!number) return number.take_error();
    found = describe_number(*number);
  } else if (*c == '"') {
    eat();
    std::string text;
    if (auto read = parse_string(text); !read) return read.take_error();
    found = describe_string(text);
  } else if (*c == '[') {
    found = "sequence";
  } else if (*c == '{') {
    found = "map";
  } else {
    return peek_error("expected value");
  }
  // The place is after a scalar but before a bracket: at the start of a text, "11" in quotes gives
  // column 4 and [1] gives column 0.
  return error(invalid_type(found, expected));
}

Result<Json> parse_json_text(std::string_view text) {
  JsonTextReader reader(text);
  auto value = reader.parse_value();
  if (!value) return value;
  if (auto end = reader.end_of_text(); !end) return end.take_error();
  return value;
}

std::string describe_number(const JsonNumber& number) {
  switch (number.kind) {
    case JsonNumber::Kind::unsigned_int: return "integer `" + std::to_string(number.u) + "`";
    case JsonNumber::Kind::signed_int: return "integer `" + std::to_string(number.i) + "`";
    case JsonNumber::Kind::floating: break;
  }
  return "floating point `" + describe_f64(number.f) + "`";
}

namespace {

// The first at most kQuotedHead bytes, ending where a character ends.
std::string_view head_of(std::string_view text) {
  if (text.size() <= kQuotedHead) return text;
  // Reading text[end] is within bounds because the text is longer than the limit. The loop backs
  // off continuation bytes: with a three-byte character at bytes 79 to 81, the cut moves from 80
  // to 79 and leaves that character out.
  std::size_t end = kQuotedHead;
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  return text.substr(0, end);
}

}  // namespace

std::string quoted_head(std::string_view text) {
  const std::string_view head = head_of(text);
  // A head shorter than the text means it was cut; a text of exactly kQuotedHead bytes gets no
  // mark.
  return std::string(head) + (head.size() < text.size() ? "…" : "");
}

std::string describe_string(std::string_view text) {
  const std::string_view head = head_of(text);
  // The mark is added after the quoting, so it is not part of the quoted text.
  return "string " + debug_quoted(head) + (head.size() < text.size() ? "…" : "");
}

std::string describe_value(const Json& value) {
  // The wording matches invalid_type_here and describe_number, so an error reads the same whether
  // the value was already parsed or still text. Objects take the default branch.
  switch (value.type()) {
    case Json::value_t::null: return "null";
    case Json::value_t::boolean: return value.get<bool>() ? "boolean `true`" : "boolean `false`";
    case Json::value_t::number_unsigned: return "integer `" + std::to_string(value.get<std::uint64_t>()) + "`";
    case Json::value_t::number_integer: return "integer `" + std::to_string(value.get<std::int64_t>()) + "`";
    case Json::value_t::number_float: return "floating point `" + describe_f64(value.get<double>()) + "`";
    case Json::value_t::string: return describe_string(value.get_ref<const std::string&>());
    case Json::value_t::array: return "sequence";
    default: return "map";
  }
}

std::string invalid_type(std::string_view found, std::string_view expected) {
  return "invalid type: " + std::string(found) + ", expected " + std::string(expected);
}

}  // namespace tavlen::style
