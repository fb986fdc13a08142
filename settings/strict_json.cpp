// Strict JSON reading: the duplicate-key check over the plain parser, and the typed member readers.
#include "settings/internal/strict_json.h"

#include <cmath>

#include "common/json_read.h"

namespace tavlen::settings {

Result<Json> parse_strict_json(std::string_view text) {
  // The plain parser skips a byte-order mark silently; a settings or theme file never has one.
  if (text.substr(0, 3) == "\xEF\xBB\xBF") return err("it begins with a byte-order mark");

  // The plain parser keeps the last of two equal keys; the reader reports the first repeat so
  // that we can refuse the text instead, as a file with a repeated key is ambiguous.
  std::string repeated;
  auto value = tavlen::parse_json_text(text, {tavlen::kMaxJsonDepth, &repeated});
  if (!value) {
    if (value.error() == tavlen::too_deep_sentence()) {
      return err("it nests arrays and objects more than " + std::to_string(tavlen::kMaxJsonDepth) +
                 " levels deep");
    }
    return err("it is not valid JSON");
  }
  if (!repeated.empty()) return err("the key \"" + repeated + "\" appears twice in one object");
  return value;
}

tavlen::Error member_error(const char* key, const std::string& why) {
  return err(std::string("\"") + key + "\": " + why);
}

Status read_value(const Json& value, std::string& out) {
  if (!value.is_string()) return err("must be text");
  out = value.get<std::string>();
  return {};
}

Status read_value(const Json& value, bool& out) {
  if (!value.is_boolean()) return err("must be true or false");
  out = value.get<bool>();
  return {};
}

Status read_value(const Json& value, uint32_t& out) {
  // A number written with a fraction or an exponent parses as a float and is refused even when
  // its value is whole ("6.0"), as is any negative number.
  if (value.is_number_unsigned()) {
    auto n = value.get<uint64_t>();
    if (n <= UINT32_MAX) {
      out = static_cast<uint32_t>(n);
      return {};
    }
  } else if (value.is_number_integer()) {
    auto n = value.get<int64_t>();
    if (n >= 0 && n <= UINT32_MAX) {
      out = static_cast<uint32_t>(n);
      return {};
    }
  }
  return err("must be a whole number from 0 to 4294967295");
}

Status read_value(const Json& value, double& out) {
  // An overflowing literal such as 1e400 parses as infinity, which could not be written back.
  if (!value.is_number() || !std::isfinite(value.get<double>())) return err("must be a number");
  out = value.get<double>();
  return {};
}

Status read_value(const Json& value, std::vector<std::string>& out) {
  if (!value.is_array()) return err("must be a list of texts");
  std::vector<std::string> items;
  items.reserve(value.size());
  for (const auto& item : value) {
    if (!item.is_string()) return err("must be a list of texts");
    items.push_back(item.get<std::string>());
  }
  out = std::move(items);
  return {};
}

Status read_value(const Json& value, std::map<std::string, std::string>& out) {
  if (!value.is_object()) return err("must be an object of texts");
  std::map<std::string, std::string> entries;
  for (const auto& [key, item] : value.items()) {
    if (!item.is_string()) return member_error(key.c_str(), "must be text");
    entries[key] = item.get<std::string>();
  }
  out = std::move(entries);
  return {};
}

Status first_failure(std::initializer_list<Status> reads) {
  for (const auto& read : reads) {
    if (!read) return read;
  }
  return {};
}

}  // namespace tavlen::settings
