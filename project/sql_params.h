// Single statements in short: prepare with positional parameters bound in order, or prepare and
// run to the end.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "database.h"
#include "result.h"

namespace tavlen::sql {

// One positional parameter: NULL, a text, an integer or a real number.
using Param = std::variant<std::nullptr_t, std::string_view, std::int64_t, double>;

// Prepares `query` and binds the parameters to ?1, ?2 ... in order.
Result<Statement> prepare(Database& db, std::string_view query, std::initializer_list<Param> params = {});
// Prepares, binds and steps to the end.
Status run(Database& db, std::string_view query, std::initializer_list<Param> params = {});

// A text or NULL, as a parameter.
inline Param optional_text(const std::optional<std::string>& text) {
  if (!text) return nullptr;
  return std::string_view(*text);
}

}  // namespace tavlen::sql
