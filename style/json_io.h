// The two ends of the style's field tables: a sink that the writers write one value into (a JSON
// value, compact text or pretty text) and a source that the readers read one value from (JSON text
// at a cursor, or a JSON value). The record and enumeration rules live once in field_table.h; these
// classes hold only what differs between the shapes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/json.h"
#include "common/result.h"
#include "style/json_numbers.h"
#include "style/json_text.h"

namespace tavlen::style {

class JsonSink {
 public:
  virtual ~JsonSink() = default;
  virtual void begin_object() = 0;
  virtual void key(std::string_view key) = 0;  // the next value's key in the open object
  virtual void end_object() = 0;
  virtual void null() = 0;
  virtual void flag(bool value) = 0;
  virtual void byte(std::uint8_t value) = 0;
  virtual void number(float value) = 0;
  virtual void text(std::string_view value) = 0;
};

// Builds a JSON value. A float becomes the double of exactly its value (1.72f as
// 1.7200000286102295), or, for a value that is sent on as text (a command's answer), the double
// of its shortest decimal (1.72), so that any JSON writer gives the text writers' digits; a float
// that is not finite becomes null.
class JsonValueSink final : public JsonSink {
 public:
  enum class Numbers { exact, shortest };
  explicit JsonValueSink(Numbers numbers = Numbers::exact) : numbers_(numbers) {}
  void begin_object() override;
  void key(std::string_view key) override { pending_key_ = key; }
  void end_object() override { open_.pop_back(); }
  void null() override { place(Json(nullptr)); }
  void flag(bool value) override { place(Json(value)); }
  void byte(std::uint8_t value) override { place(Json(static_cast<std::uint64_t>(value))); }
  void number(float value) override;
  void text(std::string_view value) override { place(Json(std::string(value))); }
  Json take() { return std::move(root_); }

 private:
  Json& place(Json value);
  Numbers numbers_;
  Json root_;
  std::vector<Json*> open_;
  std::string pending_key_;
};

// Writes JSON text: compact (no white space) or pretty (two spaces per level, ": " after keys).
class JsonTextSink final : public JsonSink {
 public:
  explicit JsonTextSink(bool pretty) : pretty_(pretty) {}
  // Continues inside `depth` objects that a caller is writing (depth at least 1), the innermost
  // holding entries already unless `first`: what is written next is one more entry of it.
  JsonTextSink(bool pretty, std::size_t depth, bool first) : pretty_(pretty), has_entries_(depth, true) {
    has_entries_.back() = !first;
  }
  void begin_object() override;
  void key(std::string_view key) override;
  void end_object() override;
  void null() override { out_ += "null"; }
  void flag(bool value) override { out_ += value ? "true" : "false"; }
  void byte(std::uint8_t value) override { out_ += std::to_string(value); }
  void number(float value) override { out_ += format_f32(value); }
  void text(std::string_view value) override;
  std::string take() { return std::move(out_); }

 private:
  void newline(std::size_t level);
  bool pretty_;
  std::string out_;
  std::vector<bool> has_entries_;  // per open object
};

// A JSON string with the escapes of the style's writers.
void append_json_string(std::string& out, std::string_view value);

// The accepted names of an enumeration, in listed order, each with its variant's index.
struct EnumName {
  std::string_view name;
  std::size_t variant;
};

// Where a record's reader stands after opening it.
enum class RecordShape { object, array };

// One value to read. Scalar reads describe a wrong type in the shared messages; record steps walk
// an object's keys or an array's elements.
class JsonSource {
 public:
  virtual ~JsonSource() = default;
  // An error where the reader stands (text adds the position).
  virtual Error error(std::string_view message) = 0;

  virtual Status read_number(float& out) = 0;
  virtual Status read_byte(std::uint8_t& out) = 0;
  virtual Status read_flag(bool& out) = 0;
  virtual Status read_text(std::string& out) = 0;
  // Consumes a null and answers true, or answers false and leaves any other value.
  virtual Result<bool> take_null() = 0;
  // Any value, whole, for fields that accept more than one JSON type.
  virtual Result<Json> read_any() = 0;
  // A variant name (a string or a one-key object whose value is null) among `names`; gives the
  // variant's index. `expected` is the list part of the unknown-variant message.
  virtual Result<std::size_t> read_variant(const std::vector<EnumName>& names, std::string_view expected) = 0;

  // Opens a record: an object or an array, else the invalid-type error naming `expected`.
  virtual Result<RecordShape> begin_record(std::string_view expected) = 0;
  // Object form: the next key, or none when the object is done (the closing brace consumed).
  virtual Result<std::optional<std::string>> next_key() = 0;
  // Object form, after a known key given a second time (text only).
  virtual Error duplicate(std::string_view key) = 0;
  // Object form: the value of the current key, read by the caller, or skipped.
  virtual Status value_follows() = 0;
  virtual Status skip_value() = 0;
  // Array form: whether another element follows (false: the array is done, its bracket consumed).
  virtual Result<bool> next_element() = 0;
  // Array form, after every field was read: a surplus element fails.
  virtual Status end_full_array() = 0;
  // Leaves the record (after the object's last key or the array's last element).
  virtual void end_record() = 0;

  // The keys from the outermost record down to the field being read. A failed read leaves the
  // failing field's path here, so that a caller can name the field in its sentence.
  std::vector<std::string> key_path;
};

// Reads from JSON text at a cursor; every error carries its position.
class JsonTextSource final : public JsonSource {
 public:
  explicit JsonTextSource(JsonTextReader& reader) : reader_(reader) {}
  Error error(std::string_view message) override { return reader_.error(message); }
  Status read_number(float& out) override;
  Status read_byte(std::uint8_t& out) override;
  Status read_flag(bool& out) override;
  Status read_text(std::string& out) override;
  Result<bool> take_null() override;
  Result<Json> read_any() override { return reader_.parse_value(); }
  Result<std::size_t> read_variant(const std::vector<EnumName>& names, std::string_view expected) override;
  Result<RecordShape> begin_record(std::string_view expected) override;
  Result<std::optional<std::string>> next_key() override;
  Error duplicate(std::string_view key) override;
  Status value_follows() override { return reader_.object_colon(); }
  Status skip_value() override { return reader_.skip_value(); }
  Result<bool> next_element() override;
  Status end_full_array() override { return reader_.end_array(); }
  void end_record() override { first_.pop_back(); }

 private:
  Result<JsonNumber> number_here(std::string_view expected);
  JsonTextReader& reader_;
  std::vector<bool> first_;  // per open record: no key or element read yet
};

// Reads from a JSON value that stays with its caller; errors carry no position.
class JsonValueSource final : public JsonSource {
 public:
  explicit JsonValueSource(const Json& value) : current_(&value) {}
  // Starts inside an object's members, as a record's object form (after begin_record).
  explicit JsonValueSource(const Json::object_t& members);
  Error error(std::string_view message) override { return err(std::string(message)); }
  Status read_number(float& out) override;
  Status read_byte(std::uint8_t& out) override;
  Status read_flag(bool& out) override;
  Status read_text(std::string& out) override;
  Result<bool> take_null() override { return current_->is_null(); }
  Result<Json> read_any() override { return *current_; }
  Result<std::size_t> read_variant(const std::vector<EnumName>& names, std::string_view expected) override;
  Result<RecordShape> begin_record(std::string_view expected) override;
  Result<std::optional<std::string>> next_key() override;
  Error duplicate(std::string_view key) override;
  Status value_follows() override { return {}; }
  Status skip_value() override { return {}; }
  Result<bool> next_element() override;
  Status end_full_array() override;
  void end_record() override { frames_.pop_back(); }

 private:
  struct Frame {
    const Json::object_t* object = nullptr;
    const Json::array_t* array = nullptr;
    std::size_t next = 0;
  };
  const Json* current_;
  std::vector<Frame> frames_;
};

// The shared conversions of a number that was found where a field expects one.
Result<float> number_to_f32(const JsonNumber& number);
Result<std::uint8_t> number_to_u8(const JsonNumber& number);
// The unknown-variant message.
std::string unknown_variant(std::string_view name, std::string_view expected);

// The most bytes one text of a style may hold: the longest real ones (a copyright page, a list of
// other books) stay far below it, while megabytes would be carried into every export.
inline constexpr std::size_t kMaxStyleTextBytes = 64 * 1024;
// "a text of {n} bytes, longer than the 65536 bytes a style text may hold".
std::string too_long_text(std::size_t bytes);
// The list part of it: "`a`", "`a` or `b`", "one of `a`, `b`, `c`".
std::string expected_names(const std::vector<EnumName>& names);

}  // namespace tavlen::style
