// The project database handle: opening, pragmas, compacted copies, statements and transactions.
#include "project/database.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include <atomic>
#include <cstring>
#include <optional>
#include <system_error>

#include "common/text.h"
#include "project/schema.h"
#include "project/services.h"

namespace tavlen::project {

namespace {

// Read-write, created when missing, URI names accepted, no mutex of SQLite's own.
constexpr int kOpenFlags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX;
constexpr int kReadOnlyFlags = SQLITE_OPEN_READONLY | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX;
constexpr int kBusyTimeoutMs = 5000;
constexpr const char* kFilePragmas = "PRAGMA journal_mode=TRUNCATE; PRAGMA foreign_keys=ON;";
constexpr const char* kMemoryPragmas = "PRAGMA foreign_keys=ON;";
// A private temporary copy is thrown away rather than recovered after a crash: its journal stays
// in memory and nothing waits for the disk. Mapping the file spares a read call per page when the
// copy is read whole.
constexpr const char* kCopyPragmas =
    "PRAGMA journal_mode=MEMORY; PRAGMA synchronous=OFF; PRAGMA foreign_keys=ON; PRAGMA mmap_size=1073741824;";

// With URI names switched on, a name that begins with "file:" is read as a URI. A plain path
// (only a relative one can begin so) is kept a path by making it explicitly relative.
std::string as_sqlite_file_name(std::string name) {
  if (name.rfind("file:", 0) == 0) return "./" + name;
  return name;
}

}  // namespace

// The first line of "PRAGMA quick_check": "ok" for a sound file.
Result<std::string> quick_check_verdict(Database& db) {
  auto stmt = db.prepare("PRAGMA quick_check");
  if (!stmt) return stmt.take_error();
  auto row = stmt->step();
  if (!row) return row.take_error();
  if (!*row) return std::string("ok");
  return stmt->text_at(0);
}

bool is_emptied_book(const std::filesystem::path& file) {
  std::error_code ec;
  return std::filesystem::is_regular_file(file, ec) && std::filesystem::file_size(file, ec) == 0 && !ec;
}

Result<Database> Database::open(const std::filesystem::path& path, const Services& services, DbCodes* failure) {
  const std::string& native = path.native();
  if (native.find('\0') != std::string::npos) {
    if (failure) *failure = DbCodes{SQLITE_MISUSE, SQLITE_MISUSE};
    return err("The project path contains a NUL character.");
  }
  if (is_emptied_book(path)) {
    if (failure) *failure = DbCodes{SQLITE_NOTADB, SQLITE_NOTADB};
    return err(kEmptiedBook);
  }
  return open_project(as_sqlite_file_name(native), kFilePragmas, /*check=*/true, services, failure);
}

Result<Database> Database::create(const std::filesystem::path& path, const Services& services,
                                  const std::function<Status(Database&)>& fill, DbCodes* failure) {
  const std::string& native = path.native();
  if (native.find('\0') != std::string::npos) {
    if (failure) *failure = DbCodes{SQLITE_MISUSE, SQLITE_MISUSE};
    return err("The project path contains a NUL character.");
  }
  return open_project(as_sqlite_file_name(native), kFilePragmas, /*check=*/true, services, failure,
                      /*foreign=*/false, &fill);
}

Result<Database> Database::open_memory(const Services& services, DbCodes* failure) {
  return open_project(":memory:", kMemoryPragmas, /*check=*/false, services, failure);
}

Result<Database> Database::open_read_only(const std::filesystem::path& path, DbCodes* failure) {
  return open_named(as_sqlite_file_name(path.native()), kReadOnlyFlags, false, failure);
}

Result<Database> Database::open_foreign_read_only(const std::filesystem::path& path, DbCodes* failure) {
  return open_named(as_sqlite_file_name(path.native()), kReadOnlyFlags, false, failure, /*foreign=*/true);
}

Result<Database> Database::open_foreign(const std::filesystem::path& path, const Services& services,
                                        DbCodes* failure) {
  const std::string& native = path.native();
  if (native.find('\0') != std::string::npos) {
    if (failure) *failure = DbCodes{SQLITE_MISUSE, SQLITE_MISUSE};
    return err("The project path contains a NUL character.");
  }
  return open_project(as_sqlite_file_name(native), kCopyPragmas, /*check=*/true, services, failure,
                      /*foreign=*/true);
}

Result<Database> Database::open_bare(const std::filesystem::path& path, DbCodes* failure) {
  return open_named(as_sqlite_file_name(path.native()), kOpenFlags, true, failure);
}

Result<Database> Database::open_image(std::string_view bytes, DbCodes* failure) {
  auto db = open_named(":memory:", kOpenFlags, false, failure);
  if (!db) return db;
  const auto size = static_cast<sqlite3_int64>(bytes.size());
  auto* image = static_cast<unsigned char*>(sqlite3_malloc64(bytes.size() ? bytes.size() : 1));
  if (!image) {
    if (failure) *failure = DbCodes{SQLITE_NOMEM, SQLITE_NOMEM};
    return err("There is not enough memory to read the database.");
  }
  if (!bytes.empty()) std::memcpy(image, bytes.data(), bytes.size());
  // SQLite owns the image from here, whatever the call answers.
  int rc = sqlite3_deserialize(db->conn_, "main", image, size, size,
                               SQLITE_DESERIALIZE_FREEONCLOSE | SQLITE_DESERIALIZE_READONLY);
  if (rc != SQLITE_OK) {
    Error error = db->last_error();
    if (failure) *failure = db->last_codes();
    return error;
  }
  return db;
}

namespace {

// The schema and the rows `fill` writes, committed together.
Status schema_with_rows(Database& db, const Services& services, const std::function<Status(Database&)>& fill) {
  auto transaction = Transaction::begin(db);
  if (!transaction) return transaction.take_error();
  if (Status made = init_schema(db, services); !made) return made;
  if (Status filled = fill(db); !filled) return filled;
  return transaction->commit();
}

}  // namespace

Result<Database> Database::open_project(const std::string& name, const char* pragmas, bool check,
                                        const Services& services, DbCodes* failure, bool foreign,
                                        const std::function<Status(Database&)>* fill) {
  auto db = open_named(name, kOpenFlags, true, failure, foreign);
  if (!db) return db;
  Status ready = db->exec(pragmas);
  // A file that fails SQLite's own check is not written to: the schema steps would carry on
  // into the damage. The check reads every page once, which is quick at a book's size.
  if (ready && check) {
    auto verdict = quick_check_verdict(*db);
    if (!verdict) {
      ready = verdict.take_error();
    } else if (*verdict != "ok") {
      *db->failed_ = DbCodes{SQLITE_CORRUPT, SQLITE_CORRUPT};
      ready = err("The project file fails SQLite's check of its pages: " + *verdict);
    }
  }
  if (ready) ready = fill ? schema_with_rows(*db, services, *fill) : init_schema(*db, services);
  if (!ready) {
    if (failure) *failure = db->last_codes();
    return ready.take_error();
  }
  return db;
}

Result<Database> Database::open_named(const std::string& name, int flags, bool wait_for_locks, DbCodes* failure,
                                      bool foreign) {
  if (name.find('\0') != std::string::npos) {
    if (failure) *failure = DbCodes{SQLITE_MISUSE, SQLITE_MISUSE};
    return err("The path contains a NUL character.");
  }
  sqlite3* conn = nullptr;
  int rc = sqlite3_open_v2(name.c_str(), &conn, flags, nullptr);
  if (rc != SQLITE_OK) {
    Error error{conn ? sqlite3_errmsg(conn) : sqlite3_errstr(rc)};
    if (failure) *failure = DbCodes{rc & 0xff, conn ? sqlite3_extended_errcode(conn) : rc};
    sqlite3_close_v2(conn);
    return error;
  }
  sqlite3_extended_result_codes(conn, 1);
  if (foreign) {
    rc = sqlite3_db_config(conn, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
    if (rc == SQLITE_OK) rc = sqlite3_db_config(conn, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
    if (rc != SQLITE_OK) {
      Error error{sqlite3_errstr(rc)};
      if (failure) *failure = DbCodes{rc & 0xff, rc};
      sqlite3_close_v2(conn);
      return error;
    }
  }
  if (wait_for_locks) sqlite3_busy_timeout(conn, kBusyTimeoutMs);
  return Database(conn);
}

Database::Database(sqlite3* conn) : conn_(conn), failed_(std::make_unique<DbCodes>()) {
  static std::atomic<std::uint64_t> opened{0};
  serial_ = ++opened;
}

Database::Database(Database&& other) noexcept
    : conn_(other.conn_), failed_(std::move(other.failed_)), serial_(other.serial_) {
  other.conn_ = nullptr;
  other.serial_ = 0;
}

Database& Database::operator=(Database&& other) noexcept {
  if (this != &other) {
    sqlite3_close_v2(conn_);
    conn_ = other.conn_;
    failed_ = std::move(other.failed_);
    serial_ = other.serial_;
    other.conn_ = nullptr;
    other.serial_ = 0;
  }
  return *this;
}

Database::~Database() { sqlite3_close_v2(conn_); }

Status Database::backup_to(const std::filesystem::path& target) {
  auto stmt = prepare("VACUUM INTO ?1");
  if (!stmt) return stmt.take_error();
  stmt->bind_text(1, as_sqlite_file_name(utf8_lossy(target.native())));
  return stmt->run();
}

Result<Statement> Database::prepare(std::string_view sql) {
  sqlite3_stmt* stmt = nullptr;
  int rc = sqlite3_prepare_v2(conn_, sql.data(), static_cast<int>(sql.size()), &stmt, nullptr);
  if (rc != SQLITE_OK) {
    sqlite3_finalize(stmt);
    return last_error();
  }
  return Statement(conn_, stmt, failed_.get());
}

Result<Statement> Database::prepare_first(std::string_view sql, std::string_view& rest) {
  sqlite3_stmt* stmt = nullptr;
  const char* tail = nullptr;
  int rc = sqlite3_prepare_v2(conn_, sql.data(), static_cast<int>(sql.size()), &stmt, &tail);
  if (rc != SQLITE_OK) {
    sqlite3_finalize(stmt);
    return last_error();
  }
  rest = tail ? sql.substr(static_cast<size_t>(tail - sql.data())) : std::string_view();
  return Statement(conn_, stmt, failed_.get());
}

Status Database::exec(const char* sql) {
  if (sqlite3_exec(conn_, sql, nullptr, nullptr, nullptr) != SQLITE_OK) return last_error();
  return {};
}

DbCodes Database::last_codes() const { return failed_ ? *failed_ : DbCodes{}; }

namespace {

DbCodes codes_now(sqlite3* conn) {
  int extended = sqlite3_extended_errcode(conn);
  return DbCodes{extended & 0xff, extended};
}

// A write that failed because the book's file can no longer be written: gone from its place
// (moved, renamed or deleted; SQLite then refuses every write as if the file were read-only) or
// made read-only with its folder. SQLite's own words ("attempt to write a readonly database",
// "disk I/O error") would tell the author nothing of either; none for any other failure.
std::optional<std::string> unwritable_file(sqlite3* conn, int code) {
  if (code != SQLITE_READONLY && code != SQLITE_IOERR && code != SQLITE_CANTOPEN) return std::nullopt;
  const char* name = sqlite3_db_filename(conn, "main");
  if (!name || !*name || sqlite3_db_readonly(conn, "main") != 0) return std::nullopt;
  const std::filesystem::path file(name);
  const std::string shown = "“" + path_text(file) + "”";
  std::error_code ec;
  if (!std::filesystem::exists(file, ec) && !ec) {
    return "The book's file can no longer be written: it is no longer at " + shown +
           ". It was moved, renamed or deleted while the book was open, so this change was not saved. Open the "
           "book from its new place to go on.";
  }
  const std::filesystem::path journal = file.native() + "-journal";
  const bool journal_locked = std::filesystem::exists(journal, ec) && ::access(journal.c_str(), W_OK) != 0;
  if (::access(file.c_str(), W_OK) != 0 || ::access(file.parent_path().c_str(), W_OK) != 0 || journal_locked) {
    return "The book's file " + shown +
           " can no longer be written: it or its folder no longer allows changes (it may have been made "
           "read-only), so this change was not saved. Allow changes to the folder again to go on.";
  }
  return std::nullopt;
}

// Whether the disk answers an input/output error for `file`: a read of its first page, then a
// small file written and synced beside it (and removed). Only that error counts: a full disk or a
// refused folder is another failure, told by its own words.
bool disk_reports_io_error(const std::filesystem::path& file) {
  int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return errno == EIO;
  char page[4096];
  const bool read_failed = ::pread(fd, page, sizeof page, 0) < 0 && errno == EIO;
  ::close(fd);
  if (read_failed) return true;
  const std::filesystem::path probe = file.parent_path() / (".tavlen-disk-check-" + std::to_string(::getpid()));
  fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return errno == EIO;
  bool failed = ::write(fd, "x", 1) < 0 && errno == EIO;
  failed = (::fsync(fd) != 0 && errno == EIO) || failed;
  ::close(fd);
  ::unlink(probe.c_str());
  return failed;
}

// A failure that lies with the disk under the book rather than with the book. SQLite tells a
// page the disk would not give back as a damaged file ("database disk image is malformed") and a
// refused write as a bare "disk I/O error": the first would have the author repair a book that
// is whole, the second names no place. None when the disk answers as it should.
std::optional<std::string> failing_disk(sqlite3* conn, int code) {
  if (code != SQLITE_CORRUPT && code != SQLITE_NOTADB && code != SQLITE_IOERR) return std::nullopt;
  const char* name = sqlite3_db_filename(conn, "main");
  if (!name || !*name) return std::nullopt;
  const std::filesystem::path file(name);
  if (!disk_reports_io_error(file)) return std::nullopt;
  return "The disk holding the book's file “" + path_text(file) +
         "” reports an input/output error: the disk or its connection may be failing. Check the disk and how "
         "it is connected.";
}

Error failure_of(sqlite3* conn) {
  const int code = sqlite3_extended_errcode(conn) & 0xff;
  if (auto unwritable = unwritable_file(conn, code)) return Error{std::move(*unwritable)};
  if (auto disk = failing_disk(conn, code)) return Error{std::move(*disk)};
  return Error{sqlite3_errmsg(conn)};
}

}  // namespace

Error Database::last_error() const {
  if (failed_) *failed_ = codes_now(conn_);
  return failure_of(conn_);
}

bool Database::in_transaction() const { return sqlite3_get_autocommit(conn_) == 0; }

std::int64_t Database::changes() const { return sqlite3_changes64(conn_); }

std::int64_t Database::total_changes() const { return sqlite3_total_changes64(conn_); }

Result<Database::ChangeMark> Database::change_mark() {
  if (!conn_) return err(std::string("The book is not open."));
  auto version = prepare("PRAGMA data_version");
  if (!version) return version.take_error();
  auto row = version->step();
  if (!row) return row.take_error();
  if (!*row) return err(std::string("The book's data version cannot be read."));
  return ChangeMark{serial_, total_changes(), version->int_at(0)};
}

std::filesystem::path Database::file_path() const {
  const char* file = sqlite3_db_filename(conn_, "main");
  if (!file) return {};
  return std::filesystem::path(file);
}

Statement::Statement(Statement&& other) noexcept
    : conn_(other.conn_), failed_(other.failed_), stmt_(other.stmt_), bind_error_(other.bind_error_) {
  other.stmt_ = nullptr;
}

Statement& Statement::operator=(Statement&& other) noexcept {
  if (this != &other) {
    sqlite3_finalize(stmt_);
    conn_ = other.conn_;
    failed_ = other.failed_;
    stmt_ = other.stmt_;
    bind_error_ = other.bind_error_;
    other.stmt_ = nullptr;
  }
  return *this;
}

Statement::~Statement() { sqlite3_finalize(stmt_); }

void Statement::note_bind(int rc) {
  if (rc != SQLITE_OK && bind_error_ == SQLITE_OK) bind_error_ = rc;
}

Statement& Statement::bind_text(int index, std::string_view text) {
  note_bind(sqlite3_bind_text64(stmt_, index, text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8));
  return *this;
}

Statement& Statement::bind_int(int index, std::int64_t value) {
  note_bind(sqlite3_bind_int64(stmt_, index, value));
  return *this;
}

Statement& Statement::bind_real(int index, double value) {
  note_bind(sqlite3_bind_double(stmt_, index, value));
  return *this;
}

Statement& Statement::bind_null(int index) {
  note_bind(sqlite3_bind_null(stmt_, index));
  return *this;
}

Statement& Statement::bind_optional_text(int index, const std::optional<std::string>& text) {
  return text ? bind_text(index, *text) : bind_null(index);
}

Statement& Statement::bind_blob(int index, std::string_view bytes) {
  note_bind(sqlite3_bind_blob64(stmt_, index, bytes.data(), bytes.size(), SQLITE_TRANSIENT));
  return *this;
}

Result<bool> Statement::step() {
  if (bind_error_ != SQLITE_OK) return err(sqlite3_errstr(bind_error_));
  int rc = sqlite3_step(stmt_);
  if (rc == SQLITE_ROW) return true;
  if (rc == SQLITE_DONE) return false;
  if (failed_) *failed_ = codes_now(conn_);
  return failure_of(conn_);
}

Status Statement::run() {
  return each_row([] {});
}

void Statement::reset() { sqlite3_reset(stmt_); }

bool Statement::is_null(int column) const { return sqlite3_column_type(stmt_, column) == SQLITE_NULL; }

int Statement::type_at(int column) const { return sqlite3_column_type(stmt_, column); }

std::int64_t Statement::int_at(int column) const { return sqlite3_column_int64(stmt_, column); }

double Statement::real_at(int column) const { return sqlite3_column_double(stmt_, column); }

std::string Statement::text_at(int column) const {
  const unsigned char* text = sqlite3_column_text(stmt_, column);
  if (!text) return {};
  return std::string(reinterpret_cast<const char*>(text), static_cast<size_t>(sqlite3_column_bytes(stmt_, column)));
}

std::optional<std::string> Statement::optional_text_at(int column) const {
  if (is_null(column)) return std::nullopt;
  return text_at(column);
}

std::string Statement::blob_at(int column) const {
  const void* data = sqlite3_column_blob(stmt_, column);
  if (!data) return {};
  return std::string(static_cast<const char*>(data), static_cast<size_t>(sqlite3_column_bytes(stmt_, column)));
}

int Statement::column_count() const { return sqlite3_column_count(stmt_); }

Result<Transaction> Transaction::begin(Database& db) {
  const bool nested = db.in_transaction();
  Status started = db.exec(nested ? "SAVEPOINT nested_step" : "BEGIN");
  if (!started) return started.take_error();
  return Transaction(&db, nested);
}

Status Transaction::commit() {
  Database* db = db_;
  db_ = nullptr;
  if (!db) return err("The transaction has already ended.");
  Status done = db->exec(nested_ ? "RELEASE nested_step" : "COMMIT");
  if (!done) db->exec(nested_ ? "ROLLBACK TO nested_step; RELEASE nested_step" : "ROLLBACK");
  return done;
}

Transaction::Transaction(Transaction&& other) noexcept : db_(other.db_), nested_(other.nested_) {
  other.db_ = nullptr;
}

Transaction::~Transaction() {
  if (db_) db_->exec(nested_ ? "ROLLBACK TO nested_step; RELEASE nested_step" : "ROLLBACK");
}

}  // namespace tavlen::project
