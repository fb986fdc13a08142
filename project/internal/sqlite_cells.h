// The cells of recovery's reads and writes as dynamically typed values: recovery copies damaged
// and foreign files row by row, whatever each column holds. Private to project/.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "common/text.h"
#include "project/database.h"
#include "project/recovery.h"

namespace tavlen::project::recovery::sqlite {

// The cell as it is stored; nothing when it cannot be read (a text that is not UTF-8 included).
inline std::optional<Value> read_value(const project::Statement& row, int column) {
  switch (row.type_at(column)) {
    case SQLITE_NULL:
      return Value{std::monostate{}};
    case SQLITE_INTEGER:
      return Value{row.int_at(column)};
    case SQLITE_FLOAT:
      return Value{row.real_at(column)};
    case SQLITE_TEXT: {
      std::string bytes = row.text_at(column);
      if (!tavlen::is_valid_utf8(bytes)) return std::nullopt;
      return Value{std::move(bytes)};
    }
    case SQLITE_BLOB:
      return Value{Blob{row.blob_at(column)}};
    default:
      return std::nullopt;
  }
}

// The cell as UTF-8 text; nothing for any other type or for bytes that are not UTF-8.
inline std::optional<std::string> read_text(const project::Statement& row, int column) {
  if (row.type_at(column) != SQLITE_TEXT) return std::nullopt;
  auto value = read_value(row, column);
  if (!value) return std::nullopt;
  return std::get<std::string>(std::move(*value));
}

inline void bind_value(project::Statement& stmt, int index, const Value& value) {
  struct Binder {
    project::Statement& stmt;
    int index;
    void operator()(std::monostate) const { stmt.bind_null(index); }
    void operator()(std::int64_t v) const { stmt.bind_int(index, v); }
    void operator()(double v) const { stmt.bind_real(index, v); }
    void operator()(const std::string& v) const { stmt.bind_text(index, v); }
    void operator()(const Blob& v) const { stmt.bind_blob(index, v.bytes); }
  };
  std::visit(Binder{stmt, index}, value);
}

}  // namespace tavlen::project::recovery::sqlite
