// Strict reading of the records that the exports take from the interface: a missing required key
// is "missing field `{key}`", a value of the wrong type names the key and what was expected.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "common/json.h"
#include "common/result.h"
#include "registry/command_args.h"

namespace tavlen::exports::internal {

// A list whose items a record reader reads; the message names the item that failed.
template <class T, tavlen::Result<T> (*reader)(const tavlen::Json&)>
tavlen::Result<std::vector<T>> read_list(const tavlen::Json& value) {
  if (!value.is_array()) return tavlen::err(registry::expected_but_found("a list", value));
  std::vector<T> out;
  out.reserve(value.size());
  for (std::size_t i = 0; i < value.size(); ++i) {
    auto item = reader(value[i]);
    if (!item) return tavlen::err("entry " + std::to_string(i) + " of the list: " + item.error());
    out.push_back(std::move(*item));
  }
  return out;
}

// The members of one record being read; keys not asked for are ignored.
class Fields {
 public:
  explicit Fields(const tavlen::Json& object) : object_(object) {}

  // Reads `key` into `out`: an error when it is required and missing or of the wrong type; false
  // when it is optional and absent.
  template <class T>
  tavlen::Result<bool> read(const char* key, T& out, bool required,
                            tavlen::Result<T> (*reader)(const tavlen::Json&) = &registry::read_arg<T>) const {
    auto it = object_.find(key);
    if (it == object_.end()) {
      if (required) return tavlen::err("missing field `" + std::string(key) + "`");
      return false;
    }
    auto value = reader(*it);
    if (!value) return tavlen::err("field `" + std::string(key) + "`: " + value.error());
    out = std::move(*value);
    return true;
  }

 private:
  const tavlen::Json& object_;
};

}  // namespace tavlen::exports::internal
