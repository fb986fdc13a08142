// Statements of the annotation tables in short, and the strict column readers.
#include "sql_rows.h"

#include <limits>

namespace annotations::sql {

using tavlen::err;
using tavlen::Result;
using tavlen::Statement;

namespace {

// Worded to fit into the sentence of wrong_kind. SQLite has five storage classes; the four named
// ones leave NULL to the default.
const char* kind_name(int type) {
  switch (type) {
    case SQLITE_INTEGER: return "a whole number";
    case SQLITE_FLOAT: return "a real number";
    case SQLITE_TEXT: return "text";
    case SQLITE_BLOB: return "binary data";
    default: return "nothing (NULL)";
  }
}

// Builds, for example, "The stored value of is_builtin is text where a whole number belongs."
tavlen::Error wrong_kind(const Statement& row, int column, const char* name, const char* wanted) {
  return err(std::string("The stored value of ") + name + " is " + kind_name(row.type_at(column)) +
             " where " + wanted + " belongs.");
}

}  // namespace

Result<std::string> text_column(const Statement& row, int column, const char* name) {
  // The kind is tested before the value is fetched, because SQLite's column functions convert on
  // request: a stored 7 would otherwise come back as the text "7" without an error.
  if (row.type_at(column) != SQLITE_TEXT) return wrong_kind(row, column, name, "text");
  return row.text_at(column);
}

Result<std::optional<std::string>> optional_text_column(const Statement& row, int column, const char* name) {
  int type = row.type_at(column);
  // NULL is a valid answer here, an empty optional; only numbers and binary data are refused.
  if (type == SQLITE_NULL) return std::optional<std::string>();
  if (type != SQLITE_TEXT) return wrong_kind(row, column, name, "text");
  return std::optional<std::string>(row.text_at(column));
}

Result<std::int64_t> integer_column(const Statement& row, int column, const char* name) {
  if (row.type_at(column) != SQLITE_INTEGER) return wrong_kind(row, column, name, "a whole number");
  return row.int_at(column);
}

Result<std::int32_t> int32_column(const Statement& row, int column, const char* name) {
  auto value = integer_column(row, column, name);
  if (!value) return value.take_error();
  // Compared while still 64 bits wide, before the cast could change the value: 2147483647 passes,
  // 2147483648 is refused with the number in the message.
  if (*value < std::numeric_limits<std::int32_t>::min() || *value > std::numeric_limits<std::int32_t>::max()) {
    return err(std::string("The stored value of ") + name + ", " + std::to_string(*value) +
               ", is out of range for a 32-bit number.");
  }
  return static_cast<std::int32_t>(*value);
}

Result<double> real_column(const Statement& row, int column, const char* name) {
  int type = row.type_at(column);
  // Whole numbers are let through because a value such as 2 may be stored as an integer; text and
  // NULL are refused.
  if (type != SQLITE_FLOAT && type != SQLITE_INTEGER) return wrong_kind(row, column, name, "a number");
  return row.real_at(column);
}

tavlen::Status text_columns(const Statement& row, std::initializer_list<TextField> fields) {
  int column = 0;
  for (const TextField& text : fields) {
    // The position in the list is the column number, so callers list their fields in the order of
    // the SELECT, starting at its first column and without gaps.
    auto value = text_column(row, column++, text.name);
    if (!value) return value.take_error();
    *text.field = std::move(*value);
  }
  return {};
}

}  // namespace annotations::sql
