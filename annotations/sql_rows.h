// Statements of the annotation tables in short: positional parameters bound in order, and the
// strict readers of a row's columns that refuse a stored value of the wrong kind.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "database.h"
#include "result.h"

namespace annotations::sql {

// One positional parameter: NULL, a text, an integer or a real number.
using Param = std::variant<std::nullptr_t, std::string_view, std::int64_t, double>;

// Prepares `query` and binds the parameters to ?1, ?2 ... in order.
tavlen::Result<tavlen::Statement> prepare(tavlen::Database& db, std::string_view query,
                                          std::initializer_list<Param> params = {});
// Prepares, binds and steps to the end.
tavlen::Status run(tavlen::Database& db, std::string_view query, std::initializer_list<Param> params = {});

// A text or NULL, as a parameter.
inline Param optional_text(const std::optional<std::string>& text) {
  if (!text) return nullptr;
  return std::string_view(*text);
}

// The strict column readers: each refuses a value stored in another kind than the column's own
// (SQLite keeps whatever was written), naming the column in its sentence. `name` is the
// column's name as the query spells it.
tavlen::Result<std::string> text_column(const tavlen::Statement& row, int column, const char* name);
tavlen::Result<std::optional<std::string>> optional_text_column(const tavlen::Statement& row, int column,
                                                                const char* name);
tavlen::Result<std::int64_t> integer_column(const tavlen::Statement& row, int column, const char* name);
// A whole number that must fit in 32 bits.
tavlen::Result<std::int32_t> int32_column(const tavlen::Statement& row, int column, const char* name);
// A real number; a whole number is read as one too.
tavlen::Result<double> real_column(const tavlen::Statement& row, int column, const char* name);

}  // namespace annotations::sql
