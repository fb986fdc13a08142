// Bare SQLite connections and statements for recovery, which must read damaged and foreign files
// without the schema upgrade of `Database::open`, and its cells as dynamically typed values.
// Private to project/.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "recovery.h"
#include "result.h"
#include "text.h"

namespace recovery::sqlite {

// An open connection, closed when dropped.
struct Connection {
  sqlite3* db = nullptr;
  Connection() = default;
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;
  ~Connection() { sqlite3_close_v2(db); }

  // Opens `path` with `flags`; the error is SQLite's message.
  tavlen::Status open(const std::filesystem::path& path, int flags) {
    int rc = sqlite3_open_v2(path.c_str(), &db, flags, nullptr);
    if (rc == SQLITE_OK) return {};
    std::string message = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
    sqlite3_close_v2(db);
    db = nullptr;
    return tavlen::err(message);
  }
  void close() {
    sqlite3_close_v2(db);
    db = nullptr;
  }
};

// A statement prepared for one use, finalised when dropped.
struct Statement {
  sqlite3_stmt* stmt = nullptr;
  Statement() = default;
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  ~Statement() { sqlite3_finalize(stmt); }

  // Prepares the first statement of `sql`; the error is SQLite's message.
  tavlen::Status prepare(sqlite3* db, std::string_view sql, const char** tail = nullptr) {
    int rc = sqlite3_prepare_v2(db, sql.data(), static_cast<int>(sql.size()), &stmt, tail);
    if (rc == SQLITE_OK) return {};
    return tavlen::err(sqlite3_errmsg(db));
  }
};

inline void bind_text(sqlite3_stmt* stmt, int index, std::string_view text) {
  sqlite3_bind_text64(stmt, index, text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
}

// The cell as it is stored; nothing when it cannot be read (a text that is not UTF-8 included).
inline std::optional<Value> read_value(sqlite3_stmt* stmt, int column) {
  switch (sqlite3_column_type(stmt, column)) {
    case SQLITE_NULL:
      return Value{std::monostate{}};
    case SQLITE_INTEGER:
      return Value{static_cast<std::int64_t>(sqlite3_column_int64(stmt, column))};
    case SQLITE_FLOAT:
      return Value{sqlite3_column_double(stmt, column)};
    case SQLITE_TEXT: {
      const unsigned char* text = sqlite3_column_text(stmt, column);
      if (!text) return std::nullopt;
      std::string bytes(reinterpret_cast<const char*>(text), sqlite3_column_bytes(stmt, column));
      if (!tavlen::is_valid_utf8(bytes)) return std::nullopt;
      return Value{std::move(bytes)};
    }
    case SQLITE_BLOB: {
      const void* data = sqlite3_column_blob(stmt, column);
      int size = sqlite3_column_bytes(stmt, column);
      if (!data && size > 0) return std::nullopt;
      return Value{Blob{std::string(static_cast<const char*>(data), size)}};
    }
    default:
      return std::nullopt;
  }
}

// The cell as UTF-8 text; nothing for any other type or for bytes that are not UTF-8.
inline std::optional<std::string> read_text(sqlite3_stmt* stmt, int column) {
  if (sqlite3_column_type(stmt, column) != SQLITE_TEXT) return std::nullopt;
  auto value = read_value(stmt, column);
  if (!value) return std::nullopt;
  return std::get<std::string>(std::move(*value));
}

inline int bind_value(sqlite3_stmt* stmt, int index, const Value& value) {
  struct Binder {
    sqlite3_stmt* stmt;
    int index;
    int operator()(std::monostate) const { return sqlite3_bind_null(stmt, index); }
    int operator()(std::int64_t v) const { return sqlite3_bind_int64(stmt, index, v); }
    int operator()(double v) const { return sqlite3_bind_double(stmt, index, v); }
    int operator()(const std::string& v) const {
      return sqlite3_bind_text64(stmt, index, v.data(), v.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
    }
    int operator()(const Blob& v) const {
      return sqlite3_bind_blob64(stmt, index, v.bytes.data(), v.bytes.size(), SQLITE_TRANSIENT);
    }
  };
  return std::visit(Binder{stmt, index}, value);
}

}  // namespace recovery::sqlite
