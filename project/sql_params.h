// Single statements in short: prepare with positional parameters bound in order, prepare and run
// to the end, or read one integer; and the strict readers of a row's columns that refuse a stored
// value of the wrong kind.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "common/result.h"
#include "project/database.h"

namespace tavlen::project::sql {

// One positional parameter: NULL, a text, an integer or a real number.
using Param = std::variant<std::nullptr_t, std::string_view, std::int64_t, double>;

// Prepares `query` and binds the parameters to ?1, ?2 ... in order.
Result<Statement> prepare(Database& db, std::string_view query, std::initializer_list<Param> params = {});
// Prepares, binds and steps to the end.
Status run(Database& db, std::string_view query, std::initializer_list<Param> params = {});

// Column 0 of the first row as an integer; none when the query gives no row.
Result<std::optional<std::int64_t>> first_int(Database& db, std::string_view query,
                                              std::initializer_list<Param> params = {});

// How many rows `table` (one of the book's own tables, named by the code) holds, to size a list
// read whole at once; 0 when they cannot be counted, which leaves the reading to tell the fault.
std::size_t row_count(Database& db, std::string_view table);

// A text or NULL, as a parameter.
inline Param optional_text(const std::optional<std::string>& text) {
  if (!text) return nullptr;
  return std::string_view(*text);
}

// The strict column readers: each refuses a value stored in another kind than the column's own
// (SQLite keeps whatever was written), naming the column in its sentence. `name` is the
// column's name as the query spells it.
Result<std::string> text_column(const Statement& row, int column, const char* name);
Result<std::optional<std::string>> optional_text_column(const Statement& row, int column, const char* name);
Result<std::int64_t> integer_column(const Statement& row, int column, const char* name);
// The same, refusing text that is not valid UTF-8 as well (SQLite keeps whatever bytes were written).
Result<std::string> utf8_text_column(const Statement& row, int column, const char* name);
Result<std::optional<std::string>> optional_utf8_text_column(const Statement& row, int column, const char* name);
// A whole number that must fit in 32 bits.
Result<std::int32_t> int32_column(const Statement& row, int column, const char* name);
// A real number; a whole number is read as one too.
Result<double> real_column(const Statement& row, int column, const char* name);

// One field of a record filled from a text column, and the column's name as the query spells it.
struct TextField {
  std::string* field;
  const char* name;
};
// Reads columns 0, 1, 2 ... into the fields, in order, each with `text_column`; the first value
// of the wrong kind is the answer, and the fields after it stay as they were.
Status text_columns(const Statement& row, std::initializer_list<TextField> fields);

}  // namespace tavlen::project::sql
