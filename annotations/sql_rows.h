// Statements of the annotation tables in short: positional parameters bound in order, the
// strict readers of a row's columns that refuse a stored value of the wrong kind, and the walk
// that turns every row of a query into a record.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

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

// One field of a record filled from a text column, and the column's name as the query spells it.
struct TextField {
  std::string* field;
  const char* name;
};
// Reads columns 0, 1, 2 ... into the fields, in order, each with `text_column`; the first value
// of the wrong kind is the answer, and the fields after it stay as they were.
tavlen::Status text_columns(const tavlen::Statement& row, std::initializer_list<TextField> fields);

// Steps through every row of `stmt`, each turned into a record by `read_row`; the first failure,
// of a step or of a row, is the answer.
template <class Record>
tavlen::Result<std::vector<Record>> read_rows(tavlen::Statement& stmt,
                                              tavlen::Result<Record> (*read_row)(const tavlen::Statement&)) {
  std::vector<Record> records;
  for (;;) {
    auto more = stmt.step();
    if (!more) return more.take_error();
    if (!*more) return records;
    auto record = read_row(stmt);
    if (!record) return record.take_error();
    records.push_back(std::move(*record));
  }
}

}  // namespace annotations::sql
