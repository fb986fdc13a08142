// The project database handle: one SQLite connection per open project, opened with the project's
// pragmas and brought to the current schema before anyone gets it, plus statements run on it.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "common/result.h"
#include "project/services.h"

namespace tavlen::project {

// SQLite's result codes of a failed call. The open path of the shell tells damaged files
// (SQLITE_NOTADB, SQLITE_CORRUPT, the I/O errors) apart by them.
struct DbCodes {
  int primary = 0;   // SQLITE_OK when nothing failed
  int extended = 0;  // the extended code (e.g. SQLITE_IOERR_SHORT_READ)
};

class Database;
class Statement;

// A book file emptied to nothing (a failed sync, a full disk). SQLite would take it for a new
// database and write an empty book into it, over the place where the author's book was.
bool is_emptied_book(const std::filesystem::path& file);

// Why an emptied book file cannot be opened, for a sentence that names the file.
inline constexpr const char* kEmptiedBook =
    "the file is empty (0 bytes) and holds no book; nothing was written to it";

// The first line of SQLite's "PRAGMA quick_check" of the connection: "ok" for a sound file.
Result<std::string> quick_check_verdict(Database& db);

// One open project file, or the in-memory stand-by used while no project is open. Move-only;
// dropping it closes the connection. The connection has no mutex of SQLite's own: use a handle
// from one thread at a time (AppState keeps the open one behind its mutex).
class Database {
 public:
  // Opens (creating when missing) a project file, sets its pragmas and brings it to the current
  // schema with its seeds, recounting with `services.recount`. On failure nothing stays open, the
  // error is SQLite's message text and `failure`, when given, receives SQLite's codes. An emptied
  // book file (`is_emptied_book`) is refused with `kEmptiedBook` and SQLITE_NOTADB, untouched.
  static Result<Database> open(const std::filesystem::path& path, const Services& services,
                               DbCodes* failure = nullptr);
  // Makes a new project file as `open` does, with the book's first rows written by `fill`: the
  // schema, its seeds and those rows go to the disk in one transaction, and when any of them
  // fails none does.
  static Result<Database> create(const std::filesystem::path& path, const Services& services,
                                 const std::function<Status(Database&)>& fill, DbCodes* failure = nullptr);
  // A new, private in-memory database with the same schema and seeds and no documents.
  static Result<Database> open_memory(const Services& services, DbCodes* failure = nullptr);
  // Another file opened only to read from it (another book, a backup's copy, a damaged file):
  // no pragmas, no schema upgrade, nothing written. The file must exist.
  static Result<Database> open_read_only(const std::filesystem::path& path, DbCodes* failure = nullptr);
  // Someone else's file (another book chosen by the author): as `open_read_only`, or as `open`
  // for a private temporary copy of it (whose journal stays in memory and whose writes are never
  // waited for on the disk), with SQLite's defensive mode on and the file's own schema
  // untrusted, so that its views and triggers cannot call functions with side effects or
  // corrupt the file on purpose.
  static Result<Database> open_foreign_read_only(const std::filesystem::path& path, DbCodes* failure = nullptr);
  static Result<Database> open_foreign(const std::filesystem::path& path, const Services& services,
                                       DbCodes* failure = nullptr);
  // A file opened (created when missing) as it is, without the project's pragmas or schema: the
  // copy that recovery rebuilds table by table. Waits for other connections' locks as an open
  // project does.
  static Result<Database> open_bare(const std::filesystem::path& path, DbCodes* failure = nullptr);
  // A private, read-only copy in memory of a database file's bytes (one read out of an archive).
  static Result<Database> open_image(std::string_view bytes, DbCodes* failure = nullptr);

  Database(Database&& other) noexcept;
  Database& operator=(Database&& other) noexcept;
  Database(const Database&) = delete;
  Database& operator=(const Database&) = delete;
  ~Database();

  // Writes a consistent, compacted copy of everything committed to `target` ("VACUUM INTO").
  // By SQLite's rule the target must not exist or must be empty.
  Status backup_to(const std::filesystem::path& target);

  // Prepares one statement; the error is SQLite's message text.
  Result<Statement> prepare(std::string_view sql);
  // Prepares the first statement of `sql` and sets `rest` to the text after it. Text that holds
  // no statement (white space, comments) answers an empty statement.
  Result<Statement> prepare_first(std::string_view sql, std::string_view& rest);
  // Runs a batch of statements that take no parameters.
  Status exec(const char* sql);

  // SQLite's codes of the last failed call on this connection (a prepare, an exec or a step),
  // taken when it failed: later calls, a finalized statement or a rollback do not reset them.
  DbCodes last_codes() const;
  // The rows changed by the last INSERT, UPDATE or DELETE on this connection, and by every one
  // since it opened.
  std::int64_t changes() const;
  std::int64_t total_changes() const;

  // What tells the book behind this connection apart from itself at another time. Two marks are
  // equal only when taken on the same open connection with nothing written to the file in
  // between, by this connection (its row changes) or by any other (SQLite's data version); a
  // connection opened later never repeats an earlier one's marks. Fails with SQLite's message.
  struct ChangeMark {
    std::uint64_t connection = 0;
    std::int64_t changes = 0;
    std::int64_t data_version = 0;
    bool operator==(const ChangeMark&) const = default;
  };
  Result<ChangeMark> change_mark();
  // The file behind the connection; empty for an in-memory database.
  std::filesystem::path file_path() const;

 private:
  explicit Database(sqlite3* conn);
  friend class Transaction;
  // Opens with SQLite's flags; `wait_for_locks` waits for other connections' locks a while.
  // `foreign` switches on the defensive mode and switches off trust in the file's schema.
  static Result<Database> open_named(const std::string& name, int flags, bool wait_for_locks, DbCodes* failure,
                                     bool foreign = false);
  // Opens, sets the pragmas, checks a file's pages (`check`) and brings the schema up to date;
  // with `fill`, its rows follow in the schema's transaction.
  static Result<Database> open_project(const std::string& name, const char* pragmas, bool check,
                                       const Services& services, DbCodes* failure, bool foreign = false,
                                       const std::function<Status(Database&)>* fill = nullptr);
  // Whether a transaction is open on the connection.
  bool in_transaction() const;
  // Records SQLite's codes of the call that just failed and answers its message.
  Error last_error() const;

  sqlite3* conn_ = nullptr;
  // Where the connection's statements record their failures; it stays put when the handle moves.
  std::unique_ptr<DbCodes> failed_;
  // This connection's number among those the process opened, counted from 1.
  std::uint64_t serial_ = 0;
};

// A prepared statement; valid while its Database lives. Parameters are numbered from 1, columns
// from 0. A bind that fails is reported by the next step.
class Statement {
 public:
  Statement(Statement&& other) noexcept;
  Statement& operator=(Statement&& other) noexcept;
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  ~Statement();

  Statement& bind_text(int index, std::string_view text);
  Statement& bind_int(int index, std::int64_t value);
  Statement& bind_real(int index, double value);
  Statement& bind_null(int index);
  Statement& bind_optional_text(int index, const std::optional<std::string>& text);
  Statement& bind_blob(int index, std::string_view bytes);

  // Whether preparing found no statement (prepare_first on white space or comments).
  bool empty() const { return stmt_ == nullptr; }

  // Advances one row: true when a row is ready, false when the statement has finished.
  Result<bool> step();
  // Steps to the end, ignoring any rows.
  Status run();
  // Steps through the rows that are left, calling `on_row()` while each one is current; a failed
  // step ends the walk with its error, and so does a failed row when `on_row` answers a Status.
  template <class OnRow>
  Status each_row(OnRow&& on_row) {
    for (;;) {
      auto row = step();
      if (!row) return row.take_error();
      if (!*row) return {};
      if constexpr (std::is_void_v<std::invoke_result_t<OnRow&>>) {
        on_row();
      } else {
        Status read = on_row();
        if (!read) return read;
      }
    }
  }
  // Rewinds to run again with new bindings (the bindings themselves stay).
  void reset();

  bool is_null(int column) const;
  // SQLite's storage class of the column's value in the current row (SQLITE_INTEGER, SQLITE_FLOAT,
  // SQLITE_TEXT, SQLITE_BLOB or SQLITE_NULL).
  int type_at(int column) const;
  std::int64_t int_at(int column) const;
  double real_at(int column) const;
  std::string text_at(int column) const;  // "" for NULL
  std::optional<std::string> optional_text_at(int column) const;
  std::string blob_at(int column) const;  // the bytes as stored; "" for NULL
  int column_count() const;

 private:
  friend class Database;
  Statement(sqlite3* conn, sqlite3_stmt* stmt, DbCodes* failed)
      : conn_(conn), failed_(failed), stmt_(stmt) {}
  void note_bind(int rc);

  sqlite3* conn_ = nullptr;
  DbCodes* failed_ = nullptr;
  sqlite3_stmt* stmt_ = nullptr;
  int bind_error_ = SQLITE_OK;
};

// Steps through the rows of `stmt` that are left, each turned into a record by `read_row`; the
// first failure, of a step or of a row, is the answer. `expected`, when the caller knows about how
// many rows come, sizes the list at once: grown row by row, a list of thousands of records was
// moved again and again and took several times as long as reading it.
template <class Record>
Result<std::vector<Record>> read_rows(Statement& stmt, Result<Record> (*read_row)(const Statement&),
                                      std::size_t expected = 0) {
  std::vector<Record> records;
  records.reserve(expected);
  Status walked = stmt.each_row([&]() -> Status {
    auto record = read_row(stmt);
    if (!record) return record.take_error();
    records.push_back(std::move(*record));
    return {};
  });
  if (!walked) return walked.take_error();
  return records;
}

// A transaction on a handle: rolled back when dropped without commit. Begun inside another one
// it is a savepoint of it, committed or rolled back with the outer one.
class Transaction {
 public:
  static Result<Transaction> begin(Database& db);
  Status commit();
  Transaction(Transaction&& other) noexcept;
  Transaction& operator=(Transaction&&) = delete;
  Transaction(const Transaction&) = delete;
  Transaction& operator=(const Transaction&) = delete;
  ~Transaction();

 private:
  Transaction(Database* db, bool nested) : db_(db), nested_(nested) {}
  Database* db_ = nullptr;
  bool nested_ = false;
};

}  // namespace tavlen::project
