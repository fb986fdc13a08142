// Statements of the annotation tables in short: the project's statements with positional
// parameters and its walk that turns every row of a query into a record, and the strict readers
// of a row's columns that refuse a stored value of the wrong kind.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

#include "database.h"
#include "result.h"
#include "sql_params.h"

namespace annotations::sql {

using tavlen::read_rows;
using tavlen::sql::optional_text;
using tavlen::sql::Param;
using tavlen::sql::prepare;
using tavlen::sql::run;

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

// One field of a record filled from a text column, and the column's name as the query spells it.
struct TextField {
  std::string* field;
  const char* name;
};
// Reads columns 0, 1, 2 ... into the fields, in order, each with `text_column`; the first value
// of the wrong kind is the answer, and the fields after it stay as they were.
tavlen::Status text_columns(const tavlen::Statement& row, std::initializer_list<TextField> fields);

}  // namespace annotations::sql
