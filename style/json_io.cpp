// Sinks and sources of the style's JSON form: what differs between JSON values and JSON text.
#include "style/json_io.h"

#include <charconv>
#include <cmath>

namespace tavlen::style {

// ---- writing

Json& JsonValueSink::place(Json value) {
  // With no object open, the value is the whole result, and a later one would replace it.
  if (open_.empty()) {
    root_ = std::move(value);
    return root_;
  }
  // Inside an object the value goes under the key last given to key(), so each value needs its own
  // key() call first; a key given twice keeps one member with the later value.
  Json& slot = (*open_.back())[pending_key_];
  slot = std::move(value);
  return slot;
}

void JsonValueSink::begin_object() {
  // Pointers to the open objects stay valid: nothing is added to an object while a member of it
  // is open.
  open_.push_back(&place(Json::object()));
}

void JsonValueSink::number(float value) {
  if (std::isfinite(value) && numbers_ == Numbers::shortest) {
    // Parsed without the C locale's decimal point: from_chars reads the JSON digits as written.
    const std::string digits = format_f32(value);
    // from_chars leaves its output alone when it cannot parse, so the exact double set here
    // remains as the fallback.
    double shortest = static_cast<double>(value);
    std::from_chars(digits.data(), digits.data() + digits.size(), shortest);
    place(Json(shortest));
  } else if (std::isfinite(value)) {
    place(Json(static_cast<double>(value)));
  } else {
    // JSON has no form for infinity or NaN, so null takes their place.
    place(Json(nullptr));
  }
}

void append_json_string(std::string& out, std::string_view value) {
  static const char* hex = "0123456789abcdef";
  out += '"';
  for (char c : value) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\b': out += "\\b"; break;
      case '\t': out += "\\t"; break;
      case '\n': out += "\\n"; break;
      case '\f': out += "\\f"; break;
      case '\r': out += "\\r"; break;
      default:
        if (static_cast<unsigned char>(c) < 0x20) {
          out += "\\u00";
          out += hex[(c >> 4) & 0xF];
          out += hex[c & 0xF];
        } else {
          out += c;
        }
    }
  }
  out += '"';
}

void JsonTextSink::newline(std::size_t level) {
  out_ += '\n';
  out_.append(2 * level, ' ');
}

// The flag pushed here says whether a comma is due before the next key. The number of flags is
// also the nesting depth, which sets the indentation.
void JsonTextSink::begin_object() {
  out_ += '{';
  has_entries_.push_back(false);
}

void JsonTextSink::key(std::string_view key) {
  // The comma is written before an entry rather than after one, because the sink cannot know
  // whether another entry will follow. An object must be open, as back() on an empty stack is
  // undefined.
  if (has_entries_.back()) out_ += ',';
  if (pretty_) newline(has_entries_.size());
  append_json_string(out_, key);
  out_ += pretty_ ? ": " : ":";
  has_entries_.back() = true;
}

void JsonTextSink::end_object() {
  // The flag is read before it is popped. After the pop the size is the depth of the enclosing
  // object, so the brace lines up with the line that opened it; an object without entries stays
  // "{}" even in pretty text.
  bool had_entries = has_entries_.back();
  has_entries_.pop_back();
  if (pretty_ && had_entries) newline(has_entries_.size());
  out_ += '}';
}

void JsonTextSink::text(std::string_view value) { append_json_string(out_, value); }

// ---- shared reading rules

Result<float> number_to_f32(const JsonNumber& number) {
  // Integers need no range check: the largest 64-bit value, about 1.8e19, is far below the float
  // limit of about 3.4e38. Large ones may lose digits, as 16777217 becomes 16777216.
  switch (number.kind) {
    case JsonNumber::Kind::unsigned_int: return static_cast<float>(number.u);
    case JsonNumber::Kind::signed_int: return static_cast<float>(number.i);
    case JsonNumber::Kind::floating: break;
  }
  // A number that would round to infinity is refused: it would be written as null, which no
  // reader takes back, and the style would no longer read.
  constexpr double kBeyondF32 = 0x1.ffffffp127;  // the largest float plus half its last unit
  // The comparison includes the limit itself: a value exactly halfway rounds to even, which here
  // means infinity, while anything below it rounds to the largest float. NaN fails every
  // comparison, so isfinite has to catch it.
  if (!std::isfinite(number.f) || std::fabs(number.f) >= kBeyondF32) {
    return err("invalid value: floating point `" + describe_f64(number.f) + "`, expected f32");
  }
  return static_cast<float>(number.f);
}

Result<std::uint8_t> number_to_u8(const JsonNumber& number) {
  // Both integer kinds are accepted, since a JSON value can hold a small positive number as signed
  // or unsigned. A number of the floating kind is refused as a wrong type even when it is whole,
  // so it is never rounded into a byte.
  switch (number.kind) {
    case JsonNumber::Kind::unsigned_int:
      if (number.u <= 255) return static_cast<std::uint8_t>(number.u);
      return err("invalid value: integer `" + std::to_string(number.u) + "`, expected u8");
    case JsonNumber::Kind::signed_int:
      if (number.i >= 0 && number.i <= 255) return static_cast<std::uint8_t>(number.i);
      return err("invalid value: integer `" + std::to_string(number.i) + "`, expected u8");
    case JsonNumber::Kind::floating: break;
  }
  return err(invalid_type(describe_number(number), "u8"));
}

// One name stands alone, two are joined by "or", and three or more follow "one of". An empty list
// would give just "one of ".
std::string expected_names(const std::vector<EnumName>& names) {
  auto quoted = [](std::string_view name) { return "`" + std::string(name) + "`"; };
  if (names.size() == 1) return quoted(names[0].name);
  if (names.size() == 2) return quoted(names[0].name) + " or " + quoted(names[1].name);
  std::string out = "one of ";
  for (std::size_t k = 0; k < names.size(); ++k) {
    if (k > 0) out += ", ";
    out += quoted(names[k].name);
  }
  return out;
}

std::string too_long_text(std::size_t bytes) {
  return "a text of " + std::to_string(bytes) + " bytes, longer than the " + std::to_string(kMaxStyleTextBytes) +
         " bytes a style text may hold";
}

std::string unknown_variant(std::string_view name, std::string_view expected) {
  return "unknown variant `" + quoted_head(name) + "`, expected " + std::string(expected);
}

namespace {
// The answer is the entry's own variant index, not its place in the list, so several accepted
// names may lead to one variant. The first match wins.
std::optional<std::size_t> find_variant(const std::vector<EnumName>& names, std::string_view name) {
  for (const auto& entry : names) {
    if (entry.name == name) return entry.variant;
  }
  return std::nullopt;
}

// Keeps the kind in which the JSON value stores its number, so that both sources share
// number_to_f32 and number_to_u8 with their limits and messages. Anything but a number gives none,
// and the caller words the type error.
std::optional<JsonNumber> number_of(const Json& value) {
  JsonNumber number;
  switch (value.type()) {
    case Json::value_t::number_unsigned:
      number.kind = JsonNumber::Kind::unsigned_int;
      number.u = value.get<std::uint64_t>();
      return number;
    case Json::value_t::number_integer:
      number.kind = JsonNumber::Kind::signed_int;
      number.i = value.get<std::int64_t>();
      return number;
    case Json::value_t::number_float:
      number.kind = JsonNumber::Kind::floating;
      number.f = value.get<double>();
      return number;
    default:
      return std::nullopt;
  }
}
}  // namespace

// ---- JSON text

Result<JsonNumber> JsonTextSource::number_here(std::string_view expected) {
  auto c = reader_.peek_nonspace();
  if (!c) return reader_.peek_error("EOF while parsing a value");
  // The first character alone decides between a number and a wrong type. It is only peeked at, so
  // parse_number still sees the whole number, sign included.
  if (*c == '-' || (*c >= '0' && *c <= '9')) return reader_.parse_number();
  return reader_.invalid_type_here(expected);
}

Status JsonTextSource::read_number(float& out) {
  auto number = number_here("f32");
  if (!number) return number.take_error();
  auto value = number_to_f32(*number);
  // number_to_f32 knows nothing of the text, so its message goes through reader_.error, which adds
  // the position. `out` is set only once every check has passed.
  if (!value) return reader_.error(value.error());
  out = *value;
  return {};
}

Status JsonTextSource::read_byte(std::uint8_t& out) {
  auto number = number_here("u8");
  if (!number) return number.take_error();
  auto value = number_to_u8(*number);
  if (!value) return reader_.error(value.error());
  out = *value;
  return {};
}

Status JsonTextSource::read_flag(bool& out) {
  auto c = reader_.peek_nonspace();
  if (!c) return reader_.peek_error("EOF while parsing a value");
  if (*c != 't' && *c != 'f') return reader_.invalid_type_here("a boolean");
  reader_.eat();
  // The first letter is already consumed, so only the rest of the word is compared: "rue" after
  // "t", "alse" after "f". `c` is a copy and still tells which word it was.
  if (auto read = reader_.parse_ident(*c == 't' ? "rue" : "alse"); !read) return read;
  out = *c == 't';
  return {};
}

Status JsonTextSource::read_text(std::string& out) {
  auto c = reader_.peek_nonspace();
  if (!c) return reader_.peek_error("EOF while parsing a value");
  if (*c != '"') return reader_.invalid_type_here("a string");
  reader_.eat();
  if (auto read = reader_.parse_string(out); !read) return read;
  // The limit applies to the string that parse_string stored, not to its spelling with escapes in
  // the source. 65536 bytes pass and 65537 fail; by then `out` has already been written, so a
  // caller must not use it after an error.
  if (out.size() > kMaxStyleTextBytes) return reader_.error(too_long_text(out.size()));
  return {};
}

Result<bool> JsonTextSource::take_null() {
  // At the end of the input the peek gives none, which differs from 'n', so the answer is false
  // and the next read reports the missing value.
  if (reader_.peek_nonspace() != 'n') return false;
  reader_.eat();
  if (auto read = reader_.parse_ident("ull"); !read) return read.take_error();
  return true;
}

Result<std::size_t> JsonTextSource::read_variant(const std::vector<EnumName>& names,
                                                 std::string_view expected) {
  auto c = reader_.peek_nonspace();
  if (!c) return reader_.peek_error("EOF while parsing a value");
  std::string name;
  if (*c == '"') {
    reader_.eat();
    if (auto read = reader_.parse_string(name); !read) return read.take_error();
    auto variant = find_variant(names, name);
    if (!variant) return reader_.error(unknown_variant(name, expected));
    return *variant;
  }
  if (*c != '{') return reader_.peek_error("expected value");
  // The one-key object form: {"name": null}.
  if (auto entered = reader_.enter(); !entered) return entered.take_error();
  auto k = reader_.peek_nonspace();
  if (!k) return reader_.peek_error("EOF while parsing a value");
  if (*k == '}') return reader_.peek_error("expected value");
  if (*k != '"') return reader_.peek_error("key must be a string");
  reader_.eat();
  if (auto read = reader_.parse_string(name); !read) return read.take_error();
  auto variant = find_variant(names, name);
  // The name is checked before the colon and the value, so an unknown name is reported even when
  // what follows it is wrong too.
  if (!variant) return reader_.error(unknown_variant(name, expected));
  if (auto colon = reader_.object_colon(); !colon) return colon.take_error();
  auto null = take_null();
  if (!null) return null.take_error();
  // take_null leaves any other value unread, so the reader still stands on it and the message can
  // describe what was found.
  if (!*null) return reader_.invalid_type_here("unit");
  auto end = reader_.peek_nonspace();
  if (!end) return reader_.error("EOF while parsing an object");
  // Only one key is allowed: in {"a": null, "b": null} the comma is met here and fails.
  if (*end != '}') return reader_.error("expected value");
  reader_.eat();
  // Balances the enter() above. The error returns skip it, so the reader is not to be used further
  // after a failure.
  reader_.leave();
  return *variant;
}

Result<RecordShape> JsonTextSource::begin_record(std::string_view expected) {
  auto c = reader_.peek_nonspace();
  if (!c) return reader_.peek_error("EOF while parsing a value");
  if (*c != '{' && *c != '[') return reader_.invalid_type_here(expected);
  if (auto entered = reader_.enter(); !entered) return entered.take_error();
  // Pushed only once enter() has succeeded, so each successful begin_record needs exactly one
  // end_record, and a failed one needs none.
  first_.push_back(true);
  return *c == '{' ? RecordShape::object : RecordShape::array;
}

Result<std::optional<std::string>> JsonTextSource::next_key() {
  // vector<bool> hands out proxies instead of real bool references, so the flag is copied out,
  // passed to the reader and stored back.
  bool first = first_.back();
  auto key = reader_.next_key(first);
  first_.back() = first;
  if (!key) return key;
  // No key means that the object is done. Its brace is consumed here, but the entry in first_
  // stays until the caller calls end_record.
  if (!*key) {
    if (auto end = reader_.end_object(); !end) return end.take_error();
  }
  return key;
}

Error JsonTextSource::duplicate(std::string_view key) {
  // The result is dropped; the peek is made only for its effect on the reader, before the error
  // takes its position.
  reader_.peek_nonspace();
  return reader_.error("duplicate field `" + std::string(key) + "`");
}

Result<bool> JsonTextSource::next_element() {
  bool first = first_.back();
  auto more = reader_.next_element(first);
  first_.back() = first;
  if (!more) return more;
  // As with next_key, the closing bracket is consumed here while end_record still has to drop the
  // flag.
  if (!*more) {
    if (auto end = reader_.end_array(); !end) return end.take_error();
  }
  return more;
}

// ---- JSON values

JsonValueSource::JsonValueSource(const Json::object_t& members) : current_(nullptr) {
  // current_ is null until next_key selects a member, so no scalar may be read before that call.
  // The members are pointed to, not copied, and must outlive the source.
  frames_.push_back(Frame{&members, nullptr, 0});
}

Status JsonValueSource::read_number(float& out) {
  auto number = number_of(*current_);
  if (!number) return err(invalid_type(describe_value(*current_), "f32"));
  auto value = number_to_f32(*number);
  if (!value) return value.take_error();
  out = *value;
  return {};
}

Status JsonValueSource::read_byte(std::uint8_t& out) {
  auto number = number_of(*current_);
  if (!number) return err(invalid_type(describe_value(*current_), "u8"));
  auto value = number_to_u8(*number);
  if (!value) return value.take_error();
  out = *value;
  return {};
}

Status JsonValueSource::read_flag(bool& out) {
  if (!current_->is_boolean()) return err(invalid_type(describe_value(*current_), "a boolean"));
  out = current_->get<bool>();
  return {};
}

Status JsonValueSource::read_text(std::string& out) {
  if (!current_->is_string()) return err(invalid_type(describe_value(*current_), "a string"));
  const std::string& text = current_->get_ref<const std::string&>();
  // The length is checked before the copy, so an oversized text is never duplicated and `out`
  // stays as it was.
  if (text.size() > kMaxStyleTextBytes) return err(too_long_text(text.size()));
  out = text;
  return {};
}

Result<std::size_t> JsonValueSource::read_variant(const std::vector<EnumName>& names,
                                                  std::string_view expected) {
  if (current_->is_string()) {
    const auto& name = current_->get_ref<const std::string&>();
    auto variant = find_variant(names, name);
    if (!variant) return err(unknown_variant(name, expected));
    return *variant;
  }
  if (!current_->is_object()) return err(invalid_type(describe_value(*current_), "string or map"));
  // Rejects the empty object as well as one with several keys, so the first member taken below
  // exists and is the only one.
  if (current_->size() != 1) return err("invalid value: map, expected map with a single key");
  auto member = current_->items().begin();
  auto variant = find_variant(names, member.key());
  if (!variant) return err(unknown_variant(member.key(), expected));
  if (!member.value().is_null()) return err(invalid_type(describe_value(member.value()), "unit"));
  return *variant;
}

Result<RecordShape> JsonValueSource::begin_record(std::string_view expected) {
  if (current_->is_object()) {
    // Only the pointer that fits the shape is set. The caller must follow the returned
    // RecordShape: next_key reads `object` and next_element reads `array`, and the other one is
    // null.
    frames_.push_back(Frame{&current_->get_ref<const Json::object_t&>(), nullptr, 0});
    return RecordShape::object;
  }
  if (current_->is_array()) {
    frames_.push_back(Frame{nullptr, &current_->get_ref<const Json::array_t&>(), 0});
    return RecordShape::array;
  }
  return err(invalid_type(describe_value(*current_), expected));
}

Result<std::optional<std::string>> JsonValueSource::next_key() {
  auto& frame = frames_.back();
  if (frame.next >= frame.object->size()) return std::optional<std::string>{};
  // `next` moves on as the member is picked, whether or not its value is then read. That is why
  // skip_value has nothing to do here: the following call simply passes over the unread value.
  const auto& member = *(frame.object->begin() + static_cast<std::ptrdiff_t>(frame.next++));
  current_ = &member.second;
  return std::optional<std::string>(member.first);
}

Error JsonValueSource::duplicate(std::string_view key) {
  return err("duplicate field `" + std::string(key) + "`");
}

Result<bool> JsonValueSource::next_element() {
  auto& frame = frames_.back();
  if (frame.next >= frame.array->size()) return false;
  // current_ points into the JSON value and not into frames_, so it stays valid when a nested
  // record pushes a frame. On return from a nested record it still points inside that record,
  // until the next step moves it.
  current_ = &(*frame.array)[frame.next++];
  return true;
}

Status JsonValueSource::end_full_array() {
  const auto& frame = frames_.back();
  // `next` counts the elements handed out, so a larger size means a surplus. The message gives the
  // whole length: five elements with three read is "invalid length 5".
  if (frame.array->size() > frame.next) {
    return err("invalid length " + std::to_string(frame.array->size()) + ", expected fewer elements in array");
  }
  return {};
}

}  // namespace tavlen::style
