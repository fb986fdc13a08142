// Reading one keyed argument of a command from its JSON value into a typed value, strictly: no
// conversion between JSON types, integers checked against their type's range.
#pragma once

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "common/json.h"
#include "common/result.h"

namespace tavlen::registry {

// How a value that was not accepted is named in a reason: "null", "the number 2.5", "a text"...
std::string describe_json(const tavlen::Json& value);

// "expected {what}, found {describe_json(value)}"
std::string expected_but_found(const char* what, const tavlen::Json& value);

// Bytes that the interface sends as a JSON array of numbers 0 to 255 (a picture, a canvas).
tavlen::Result<std::string> read_byte_list(const tavlen::Json& value);

template <class T>
struct is_vector : std::false_type {};
template <class U>
struct is_vector<std::vector<U>> : std::true_type {};

// The reader of the keyed argument types: text, 32-bit, 64-bit and unsigned 32-bit integers,
// numbers (double, or float where a command asks for one), true/false, lists of these, and any
// JSON value as it stands. Records bring readers of their own. The error is the reason part of
// the registry's invalid-args sentence.
template <class T>
tavlen::Result<T> read_arg(const tavlen::Json& value) {
  using tavlen::err;
  using Json = tavlen::Json;
  if constexpr (std::is_same_v<T, std::string>) {
    if (!value.is_string()) return err(expected_but_found("text", value));
    return value.get_ref<const std::string&>();
  } else if constexpr (std::is_same_v<T, bool>) {
    if (!value.is_boolean()) return err(expected_but_found("true or false", value));
    return value.get<bool>();
  } else if constexpr (std::is_integral_v<T>) {
    constexpr const char* what = std::is_same_v<T, std::int32_t>    ? "a 32-bit integer"
                                 : std::is_same_v<T, std::int64_t>  ? "a 64-bit integer"
                                 : std::is_same_v<T, std::uint32_t> ? "an unsigned 32-bit integer"
                                                                    : "an unsigned 64-bit integer";
    static_assert(std::is_same_v<T, std::int32_t> || std::is_same_v<T, std::int64_t> ||
                  std::is_same_v<T, std::uint32_t> || std::is_same_v<T, std::uint64_t>);
    if (value.is_number_unsigned()) {
      auto n = value.get<std::uint64_t>();
      if (n > static_cast<std::uint64_t>(std::numeric_limits<T>::max())) {
        return err(expected_but_found(what, value) + ", which is out of range");
      }
      return static_cast<T>(n);
    }
    if (value.is_number_integer()) {
      auto n = value.get<std::int64_t>();
      if constexpr (std::is_unsigned_v<T>) {
        if (n < 0) return err(expected_but_found(what, value) + ", which is out of range");
        if constexpr (sizeof(T) < sizeof(std::int64_t)) {
          if (n > static_cast<std::int64_t>(std::numeric_limits<T>::max())) {
            return err(expected_but_found(what, value) + ", which is out of range");
          }
        }
      } else if (n < std::numeric_limits<T>::min() || n > std::numeric_limits<T>::max()) {
        return err(expected_but_found(what, value) + ", which is out of range");
      }
      return static_cast<T>(n);
    }
    return err(expected_but_found(what, value));
  } else if constexpr (std::is_floating_point_v<T>) {
    if (!value.is_number()) return err(expected_but_found("a number", value));
    return static_cast<T>(value.get<double>());
  } else if constexpr (std::is_same_v<T, Json>) {
    return value;
  } else if constexpr (is_vector<T>::value) {
    if (!value.is_array()) return err(expected_but_found("a list", value));
    T out;
    out.reserve(value.size());
    for (std::size_t i = 0; i < value.size(); ++i) {
      auto item = read_arg<typename T::value_type>(value[i]);
      if (!item) return err("entry " + std::to_string(i) + " of the list: " + item.error());
      out.push_back(std::move(*item));
    }
    return out;
  } else {
    static_assert(sizeof(T) == 0, "no reader for this argument type; pass the record's reader");
  }
}

}  // namespace tavlen::registry
