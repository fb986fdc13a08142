// Field tables: the one description of a style record (its keys in declaration order, each key's
// type, whether it is required or what an absent key reads as, whether it may be null) and of a
// style enumeration (its written names and the further names it reads). The three writers (JSON
// value, compact text, pretty text) and every reader (whole text, a value inside a larger text,
// a borrowed or owned JSON value, a JSON object) are generated from these tables.
//
// Adding a record: a plain struct whose member initialisers are its default, and beside it
//   const RecordTable<MyRecord>& record_table(const MyRecord*);
// returning a static make_record_table<MyRecord>("MyRecord", ...) of one row per key, in written order:
//   required("a", &MyRecord::a)           absent: "missing field `a`"
//   field("b", &MyRecord::b)              absent: the member's default (MyRecord{}.b)
//   field("c", &MyRecord::c, 1.0f)        absent: the stated value
//   nullable("d", &MyRecord::d)           an optional: absent from an object none, needed by position
// Field types: float, std::uint8_t, bool, std::string, std::optional of any, enumerations and records.
// Adding an enumeration: an enum class whose values count from 0, and
//   const EnumTable& enum_table(const MyEnum*);
// returning a static EnumTable of its written names (and of the further names it reads).
#pragma once

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "common/json.h"
#include "common/result.h"
#include "style/json_io.h"
#include "style/json_text.h"

namespace tavlen::style {

// ---- enumerations

struct EnumTable {
  // Creates a table from the written names (index = the variant's value) and the further names
  // that read as a variant, listed where the error message lists them.
  EnumTable(std::vector<std::string_view> written, std::vector<EnumName> accepted);
  // Written names only: each variant reads under its own name.
  explicit EnumTable(std::vector<std::string_view> written);

  std::vector<std::string_view> written;  // by variant
  std::vector<EnumName> accepted;         // every name that reads, in listed order
  std::string expected;                   // the list part of the unknown-variant message
};

template <class E>
concept StyleEnum = std::is_enum_v<E> && requires(const E* e) {
  { enum_table(e) } -> std::same_as<const EnumTable&>;
};

// ---- records

// What an absent key reads as.
enum class Absent {
  required,  // the read fails: "missing field `key`"
  value,     // the stated missing-key value
  none,      // a nullable key without a stated value: none in an object, required by position in an array
};

template <class R>
class FieldSpec {
 public:
  FieldSpec(std::string_view key, Absent absent) : key_(key), absent_(absent) {}
  virtual ~FieldSpec() = default;
  std::string_view key() const { return key_; }
  Absent absent() const { return absent_; }
  virtual void write(const R& record, JsonSink& out) const = 0;
  virtual Status read(JsonSource& in, R& record) const = 0;
  // Gives the field its value for an absent key; false when the key cannot be absent here.
  virtual bool fill_absent(R& record, bool by_position) const = 0;

 private:
  std::string_view key_;
  Absent absent_;
};

template <class R>
struct RecordTable {
  std::string_view name;  // the type name of the messages ("struct BookMetadata")
  std::vector<std::shared_ptr<const FieldSpec<R>>> fields;
  std::string expected;        // "struct BookMetadata"
  std::string expected_array;  // "struct BookMetadata with 11 elements"
};

template <class R>
concept StyleRecord = std::is_class_v<R> && requires(const R* r) {
  { record_table(r) } -> std::same_as<const RecordTable<R>&>;
};

template <class T>
struct is_optional : std::false_type {};
template <class T>
struct is_optional<std::optional<T>> : std::true_type {};

// ---- one value of each field type

inline void write_value(JsonSink& out, float value) { out.number(value); }
inline void write_value(JsonSink& out, std::uint8_t value) { out.byte(value); }
inline void write_value(JsonSink& out, bool value) { out.flag(value); }
inline void write_value(JsonSink& out, const std::string& value) { out.text(value); }
inline Status read_value(JsonSource& in, float& out) { return in.read_number(out); }
inline Status read_value(JsonSource& in, std::uint8_t& out) { return in.read_byte(out); }
inline Status read_value(JsonSource& in, bool& out) { return in.read_flag(out); }
inline Status read_value(JsonSource& in, std::string& out) { return in.read_text(out); }

template <StyleEnum E>
void write_value(JsonSink& out, E value) {
  out.text(enum_table(static_cast<const E*>(nullptr)).written[static_cast<std::size_t>(value)]);
}

template <StyleEnum E>
Status read_value(JsonSource& in, E& out) {
  const EnumTable& table = enum_table(static_cast<const E*>(nullptr));
  auto variant = in.read_variant(table.accepted, table.expected);
  if (!variant) return variant.take_error();
  out = static_cast<E>(*variant);
  return {};
}

template <class T>
void write_value(JsonSink& out, const std::optional<T>& value) {
  if (value) {
    write_value(out, *value);
  } else {
    out.null();
  }
}

template <class T>
Status read_value(JsonSource& in, std::optional<T>& out) {
  auto null = in.take_null();
  if (!null) return null.take_error();
  if (*null) {
    out.reset();
    return {};
  }
  T value{};
  if (auto read = read_value(in, value); !read) return read;
  out = std::move(value);
  return {};
}

template <StyleRecord R>
void write_value(JsonSink& out, const R& record) {
  out.begin_object();
  for (const auto& field : record_table(&record).fields) field->write(record, out);
  out.end_object();
}

// The object form of a record, its reader standing inside the object.
template <StyleRecord R>
Status read_record_object(JsonSource& in, R& record) {
  const auto& fields = record_table(static_cast<const R*>(nullptr)).fields;
  std::vector<bool> seen(fields.size(), false);
  for (;;) {
    auto key = in.next_key();
    if (!key) return key.take_error();
    if (!*key) break;
    std::size_t k = 0;
    while (k < fields.size() && fields[k]->key() != **key) ++k;
    if (k == fields.size()) {
      if (auto colon = in.value_follows(); !colon) return colon;
      if (auto skip = in.skip_value(); !skip) return skip;
      continue;
    }
    if (seen[k]) return in.duplicate(**key);
    seen[k] = true;
    if (auto colon = in.value_follows(); !colon) return colon;
    in.key_path.push_back(std::move(**key));
    if (auto read = fields[k]->read(in, record); !read) return read;
    in.key_path.pop_back();
  }
  // Absent keys, in declaration order: the first required one fails the read.
  for (std::size_t k = 0; k < fields.size(); ++k) {
    if (!seen[k] && !fields[k]->fill_absent(record, false)) {
      return in.error("missing field `" + std::string(fields[k]->key()) + "`");
    }
  }
  in.end_record();
  return {};
}

// The array form of a record: the values of its keys by position.
template <StyleRecord R>
Status read_record_array(JsonSource& in, R& record) {
  const RecordTable<R>& table = record_table(static_cast<const R*>(nullptr));
  const auto& fields = table.fields;
  std::size_t k = 0;
  for (; k < fields.size(); ++k) {
    auto more = in.next_element();
    if (!more) return more.take_error();
    if (!*more) break;
    if (auto read = fields[k]->read(in, record); !read) return read;
  }
  if (k == fields.size()) {
    if (auto end = in.end_full_array(); !end) return end;
  }
  // The array ended early: later fields take their missing-key values, up to the first that has
  // none, whose position the error names.
  for (; k < fields.size(); ++k) {
    if (!fields[k]->fill_absent(record, true)) {
      return in.error("invalid length " + std::to_string(k) + ", expected " + table.expected_array);
    }
  }
  in.end_record();
  return {};
}

template <StyleRecord R>
Status read_value(JsonSource& in, R& out) {
  auto shape = in.begin_record(record_table(static_cast<const R*>(nullptr)).expected);
  if (!shape) return shape.take_error();
  R record{};
  auto read = *shape == RecordShape::object ? read_record_object(in, record) : read_record_array(in, record);
  if (!read) return read;
  out = std::move(record);
  return {};
}

// ---- field builders

template <class R, class T>
class MemberField final : public FieldSpec<R> {
 public:
  using Reader = Status (*)(JsonSource&, T&);
  MemberField(std::string_view key, T R::*member, Absent absent, std::optional<T> missing, Reader reader = nullptr)
      : FieldSpec<R>(key, absent), member_(member), missing_(std::move(missing)), reader_(reader) {}
  void write(const R& record, JsonSink& out) const override {
    out.key(this->key());
    write_value(out, record.*member_);
  }
  Status read(JsonSource& in, R& record) const override {
    return reader_ ? reader_(in, record.*member_) : read_value(in, record.*member_);
  }
  bool fill_absent(R& record, bool by_position) const override {
    switch (this->absent()) {
      case Absent::required: return false;
      case Absent::value: record.*member_ = *missing_; return true;
      case Absent::none:
        if (by_position) return false;
        record.*member_ = T{};
        return true;
    }
    return false;
  }

 private:
  T R::*member_;
  std::optional<T> missing_;
  Reader reader_;
};

// A key that must be present.
template <class R, class T>
std::shared_ptr<const FieldSpec<R>> required(std::string_view key, T R::*member) {
  return std::make_shared<MemberField<R, T>>(key, member, Absent::required, std::nullopt);
}

// The same, read by a reader of its own (a text with a rule of its own); written as its type.
template <class R, class T>
std::shared_ptr<const FieldSpec<R>> required(std::string_view key, T R::*member, Status (*reader)(JsonSource&, T&)) {
  return std::make_shared<MemberField<R, T>>(key, member, Absent::required, std::nullopt, reader);
}

// A key that reads as `missing` when absent (in an object, or past the end of an array).
template <class R, class T>
std::shared_ptr<const FieldSpec<R>> field(std::string_view key, T R::*member, std::type_identity_t<T> missing) {
  return std::make_shared<MemberField<R, T>>(key, member, Absent::value, std::move(missing));
}

// A key whose missing-key value is the record's own default for it (`R{}`).
template <class R, class T>
std::shared_ptr<const FieldSpec<R>> field(std::string_view key, T R::*member) {
  return std::make_shared<MemberField<R, T>>(key, member, Absent::value, R{}.*member);
}

// A key read by a reader of its own (a field that also takes an older JSON form); written as its type.
template <class R, class T>
std::shared_ptr<const FieldSpec<R>> field(std::string_view key, T R::*member, std::type_identity_t<T> missing,
                                          Status (*reader)(JsonSource&, T&)) {
  return std::make_shared<MemberField<R, T>>(key, member, Absent::value, std::move(missing), reader);
}

// A key that may be null and reads as none when absent from an object; an array must reach it.
template <class R, class T>
std::shared_ptr<const FieldSpec<R>> nullable(std::string_view key, std::optional<T> R::*member) {
  return std::make_shared<MemberField<R, std::optional<T>>>(key, member, Absent::none, std::nullopt);
}

template <class R, class... Fields>
RecordTable<R> make_record_table(std::string_view name, Fields... fields) {
  RecordTable<R> table;
  table.name = name;
  (table.fields.push_back(std::move(fields)), ...);
  table.expected = "struct " + std::string(name);
  table.expected_array = table.expected + " with " + std::to_string(table.fields.size()) + " elements";
  return table;
}

// ---- the writers and readers of a whole record or enumeration

template <class T>
Json write_json_value(const T& value) {
  JsonValueSink sink;
  write_value(sink, value);
  return sink.take();
}

// A JSON value whose numbers are the doubles of the text writers' shortest decimals: for a value
// that is handed on and written as text by another JSON writer (a command's answer).
template <class T>
Json write_reply_value(const T& value) {
  JsonValueSink sink(JsonValueSink::Numbers::shortest);
  write_value(sink, value);
  return sink.take();
}

template <class T>
std::string write_compact(const T& value) {
  JsonTextSink sink(false);
  write_value(sink, value);
  return sink.take();
}

template <class T>
std::string write_pretty(const T& value) {
  JsonTextSink sink(true);
  write_value(sink, value);
  return sink.take();
}

// A value as one entry of a JSON object that a caller is writing as text, `depth` objects deep
// (1: a member of the outermost object): a comma unless it is the first entry, then the key and the
// value. Pretty, the entry starts on a new line indented two spaces per level and the value's own
// lines follow that indentation.
template <class T>
std::string write_compact_entry(std::string_view key, const T& value, bool first) {
  JsonTextSink sink(false, 1, first);
  sink.key(key);
  write_value(sink, value);
  return sink.take();
}

template <class T>
std::string write_pretty_entry(std::string_view key, const T& value, std::size_t depth, bool first) {
  JsonTextSink sink(true, depth, first);
  sink.key(key);
  write_value(sink, value);
  return sink.take();
}

// Reads the value at the cursor of a larger document's text; the document's reader goes on after it.
template <class T>
Result<T> read_json_at(JsonTextReader& reader) {
  JsonTextSource source(reader);
  T value{};
  if (auto read = read_value(source, value); !read) return read.take_error();
  return value;
}

// Reads one whole text: only white space may follow the value.
template <class T>
Result<T> read_json_text(std::string_view text) {
  JsonTextReader reader(text);
  auto value = read_json_at<T>(reader);
  if (!value) return value;
  if (auto end = reader.end_of_text(); !end) return end.take_error();
  return value;
}

// Reads a JSON value that stays with the caller.
template <class T>
Result<T> read_json_value(const Json& json) {
  JsonValueSource source(json);
  T value{};
  if (auto read = read_value(source, value); !read) return read.take_error();
  return value;
}

// Reads a JSON value that the caller gives up; reads alike.
template <class T>
Result<T> read_json_value(Json&& json) {
  Json owned = std::move(json);
  return read_json_value<T>(static_cast<const Json&>(owned));
}

// Reads a record from the members of a JSON object.
template <StyleRecord R>
Result<R> read_json_object(const Json::object_t& members) {
  JsonValueSource source(members);
  R record{};
  if (auto read = read_record_object(source, record); !read) return read.take_error();
  return record;
}

}  // namespace tavlen::style
