// Single statements with their parameters bound in order, and the strict column readers.
#include "project/sql_params.h"

#include <limits>
#include <utility>

#include "common/text.h"

namespace tavlen::project::sql {

// Turns a query and a list of typed parameters into a bound statement, and reads typed values back
// out of its rows. The run and first_int helpers both go through prepare, so binding follows one
// rule, and row_count builds on first_int. The column readers work on a row the caller has already
// stepped to; they check the stored type before taking the value, because SQLite would otherwise
// convert it silently. The narrower readers are layered on the text and integer ones, and errors
// travel back as results, except in row_count, which answers 0.
Result<Statement> prepare(Database& db, std::string_view query, std::initializer_list<Param> params) {
  auto stmt = db.prepare(query);
  if (!stmt) return stmt.take_error();
  int index = 1;
  for (const Param& param : params) {
    if (const auto* text = std::get_if<std::string_view>(&param)) {
      stmt->bind_text(index, *text);
    } else if (const auto* number = std::get_if<std::int64_t>(&param)) {
      stmt->bind_int(index, *number);
    } else if (const auto* real = std::get_if<double>(&param)) {
      stmt->bind_real(index, *real);
    } else {
      // Reached for nullptr, the one alternative left. A type added to Param without its own
      // branch above would be bound as NULL without any error.
      stmt->bind_null(index);
    }
    // Advances for NULL as well, so later parameters keep their places: in {"a", nullptr, 7} the 7
    // goes to ?3.
    ++index;
  }
  return stmt;
}

Status run(Database& db, std::string_view query, std::initializer_list<Param> params) {
  auto stmt = prepare(db, query, params);
  if (!stmt) return stmt.take_error();
  return stmt->run();
}

// Has three outcomes: an error, an empty optional for no row, or the number. Rows after the first
// are not stepped to, and the column's type is not checked, unlike in integer_column.
Result<std::optional<std::int64_t>> first_int(Database& db, std::string_view query,
                                              std::initializer_list<Param> params) {
  auto stmt = prepare(db, query, params);
  if (!stmt) return stmt.take_error();
  auto row = stmt->step();
  if (!row) return row.take_error();
  if (!*row) return std::optional<std::int64_t>{};
  return std::optional<std::int64_t>{stmt->int_at(0)};
}

// A table name cannot be a bound parameter, so it is pasted into the query unquoted and must never
// come from user input.
std::size_t row_count(Database& db, std::string_view table) {
  std::string query = "SELECT count(*) FROM ";
  query.append(table);
  auto count = first_int(db, query);
  // The order of the tests matters: the result must hold an optional, and that a number, before it
  // is dereferenced. Requiring a positive count keeps a negative one from becoming huge in the
  // cast.
  return count && *count && **count > 0 ? static_cast<std::size_t>(**count) : 0;
}

namespace {

const char* kind_name(int type) {
  switch (type) {
    case SQLITE_INTEGER: return "a whole number";
    case SQLITE_FLOAT: return "a real number";
    case SQLITE_TEXT: return "text";
    case SQLITE_BLOB: return "binary data";
    default: return "nothing (NULL)";
  }
}

// For an integer stored under "title" where text is wanted, this reads "The stored value of title
// is a whole number where text belongs."
Error wrong_kind(const Statement& row, int column, const char* name, const char* wanted) {
  return err(std::string("The stored value of ") + name + " is " + kind_name(row.type_at(column)) +
             " where " + wanted + " belongs.");
}

}  // namespace

Result<std::string> text_column(const Statement& row, int column, const char* name) {
  if (row.type_at(column) != SQLITE_TEXT) return wrong_kind(row, column, name, "text");
  return row.text_at(column);
}

// NULL gives an empty optional, which stays distinct from a stored empty string.
Result<std::optional<std::string>> optional_text_column(const Statement& row, int column, const char* name) {
  int type = row.type_at(column);
  if (type == SQLITE_NULL) return std::optional<std::string>();
  if (type != SQLITE_TEXT) return wrong_kind(row, column, name, "text");
  return std::optional<std::string>(row.text_at(column));
}

Result<std::string> utf8_text_column(const Statement& row, int column, const char* name) {
  auto text = text_column(row, column, name);
  // Validity is tested only when the read succeeded; a wrong-kind error passes through unchanged.
  if (text && !is_valid_utf8(*text)) {
    return err(std::string("The stored value of ") + name + " is text that is not valid UTF-8 where text belongs.");
  }
  return text;
}

Result<std::optional<std::string>> optional_utf8_text_column(const Statement& row, int column, const char* name) {
  // NULL must be caught first, since utf8_text_column would refuse it as the wrong kind.
  if (row.type_at(column) == SQLITE_NULL) return std::optional<std::string>();
  auto text = utf8_text_column(row, column, name);
  if (!text) return text.take_error();
  return std::optional<std::string>(std::move(*text));
}

Result<std::int64_t> integer_column(const Statement& row, int column, const char* name) {
  if (row.type_at(column) != SQLITE_INTEGER) return wrong_kind(row, column, name, "a whole number");
  return row.int_at(column);
}

Result<std::int32_t> int32_column(const Statement& row, int column, const char* name) {
  auto value = integer_column(row, column, name);
  if (!value) return value.take_error();
  // Compared at 64 bits before the cast, so nothing wraps: 2147483647 passes and 2147483648 is
  // refused.
  if (*value < std::numeric_limits<std::int32_t>::min() || *value > std::numeric_limits<std::int32_t>::max()) {
    return err(std::string("The stored value of ") + name + ", " + std::to_string(*value) +
               ", is out of range for a 32-bit number.");
  }
  return static_cast<std::int32_t>(*value);
}

// A stored 3 is accepted and read as 3.0; NULL, text and binary data are refused.
Result<double> real_column(const Statement& row, int column, const char* name) {
  int type = row.type_at(column);
  if (type != SQLITE_FLOAT && type != SQLITE_INTEGER) return wrong_kind(row, column, name, "a number");
  return row.real_at(column);
}

Status text_columns(const Statement& row, std::initializer_list<TextField> fields) {
  int column = 0;
  for (const TextField& text : fields) {
    // The column number follows the place in the list, so the fields must be listed in the order
    // the query selects them.
    auto value = text_column(row, column++, text.name);
    if (!value) return value.take_error();
    *text.field = std::move(*value);
  }
  return {};
}

}  // namespace tavlen::project::sql
