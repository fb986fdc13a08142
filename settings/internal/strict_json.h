// Strict reading of JSON records: one object with no repeated keys, and member readers that name the key at fault.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/json.h"
#include "common/result.h"

namespace tavlen::settings {

// Parses exactly one JSON value with nothing but white space after it. Stricter than the plain
// parser: a leading byte-order mark and a key that occurs twice in one object are refused. The
// error says what is wrong, in words that follow "That file isn't ...: " ("it is not valid JSON",
// "the key \"theme\" appears twice in one object").
tavlen::Result<tavlen::Json> parse_strict_json(std::string_view text);

// Readers of one JSON value into a typed field; each error says what the value must be.
tavlen::Status read_value(const tavlen::Json& value, std::string& out);
tavlen::Status read_value(const tavlen::Json& value, bool& out);
// A whole number from 0 to 4294967295, written without a fraction or an exponent.
tavlen::Status read_value(const tavlen::Json& value, uint32_t& out);
// Any finite JSON number.
tavlen::Status read_value(const tavlen::Json& value, double& out);
tavlen::Status read_value(const tavlen::Json& value, std::vector<std::string>& out);
// An object whose every value is text.
tavlen::Status read_value(const tavlen::Json& value, std::map<std::string, std::string>& out);

// The first failure among member reads written in order, or success.
tavlen::Status first_failure(std::initializer_list<tavlen::Status> reads);

// Readers of one member of an object. Unknown members are never looked at.
// required: the member must be present and not null.
template <class T>
tavlen::Status read_required(const tavlen::Json& object, const char* key, T& out);
// defaulted: an absent member keeps `out` as it is; null is a wrong type.
template <class T>
tavlen::Status read_defaulted(const tavlen::Json& object, const char* key, T& out);
// optional: an absent member and null both read as nothing.
template <class T>
tavlen::Status read_optional(const tavlen::Json& object, const char* key, std::optional<T>& out);

// The error of a member, naming its key: "\"drag_threshold\" must be a whole number ...".
tavlen::Error member_error(const char* key, const std::string& why);

template <class T>
tavlen::Status read_required(const tavlen::Json& object, const char* key, T& out) {
  auto it = object.find(key);
  if (it == object.end()) return tavlen::err(std::string("missing key \"") + key + "\"");
  if (auto read = read_value(*it, out); !read) return member_error(key, read.error());
  return {};
}

template <class T>
tavlen::Status read_defaulted(const tavlen::Json& object, const char* key, T& out) {
  auto it = object.find(key);
  if (it == object.end()) return {};
  if (auto read = read_value(*it, out); !read) return member_error(key, read.error());
  return {};
}

template <class T>
tavlen::Status read_optional(const tavlen::Json& object, const char* key, std::optional<T>& out) {
  out.reset();
  auto it = object.find(key);
  if (it == object.end() || it->is_null()) return {};
  T value{};
  if (auto read = read_value(*it, value); !read) return member_error(key, read.error());
  out = std::move(value);
  return {};
}

}  // namespace tavlen::settings
