// Deep recovery of a damaged project: a new project file rebuilt row by row from whatever the
// damaged one still lets us read, with lost documents rebuilt from snapshots or backup archives.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "common/json.h"
#include "common/result.h"
#include "project/database.h"

namespace tavlen::project::recovery {

namespace fs = std::filesystem;

// Whether a failed open or first read means the file itself is damaged, so that repair is worth
// offering: SQLITE_CORRUPT, SQLITE_NOTADB, a short read, or a broken shared-memory file.
bool is_damaged_file_error(const project::DbCodes& codes);

// Where a rebuilt document's text came from.
enum class RecoveryKind {
  snapshot,        // "Snapshot": its newest readable snapshot; detail = the snapshot's created_at
  backup,          // "Backup": the newest backup archive holding it; detail = the archive's name without ".zip"
  partial_repair,  // "PartialRepair": its own text was read, other cells were filled in
  unrecoverable,   // "Unrecoverable": no text was found; it holds a placeholder
};

struct RecoverySource {
  RecoveryKind kind = RecoveryKind::unrecoverable;
  std::string detail;  // only for snapshot and backup
  bool operator==(const RecoverySource&) const = default;
};

// {"kind": "Snapshot", "detail": ...}, {"kind": "PartialRepair"} ...
void to_json(tavlen::Json& json, const RecoverySource& source);
void from_json(const tavlen::Json& json, RecoverySource& source);
// The log form: Snapshot("2024-05-01T…"), Backup("My Book_2024-…"), PartialRepair, Unrecoverable.
std::string debug_text(const RecoverySource& source);

// One document that deep recovery had to rebuild, as the repaired copy holds it.
struct RecoveredDoc {
  std::string id;
  std::string name;
  RecoverySource source;
  bool operator==(const RecoveredDoc&) const = default;
};

void to_json(tavlen::Json& json, const RecoveredDoc& doc);
void from_json(const tavlen::Json& json, RecoveredDoc& doc);

// What deep recovery answers: the repaired copy beside the damaged file, and the documents it
// rebuilt in the order of their rowids.
struct RecoveryOutcome {
  fs::path repaired_path;
  std::vector<RecoveredDoc> recovered;
  // The backup archive (its name without ".zip") whose documents the damaged file had lost and
  // the copy now holds again; empty when none was needed.
  std::string restored_from;
  // The rows of the copy's documents table.
  std::int64_t documents = 0;
  // Nothing came from the damaged file and nothing from a backup: the copy is an empty shell.
  bool nothing_recovered() const { return documents == 0; }
};

// Rebuilds `damaged` into "{stem}.repaired.tavlen" beside it: the declared tables and indexes,
// then every readable row; an unreadable documents row is rebuilt, other unreadable rows are
// dropped, and a cell of the wrong kind becomes its column's default (a documents row so mended
// is reported). When the copy then holds fewer documents than the newest backup archive of the
// book, the documents it lacks come from that archive with their rows in the other tables; a file
// SQLite cannot read at all (its header damaged) is rebuilt from that archive alone, and without
// one the answer is SQLite's reason ("file is not a database"). The damaged file is opened
// read-only and never changed. When the copy fails SQLite's integrity check it is deleted and the
// answer says so. Blocks the calling thread.
tavlen::Result<RecoveryOutcome> deep_recover(const fs::path& damaged, const fs::path& backup_folder,
                                             const std::string& stem);

// One column as "PRAGMA table_info" reports it.
struct ColInfo {
  std::string name;
  std::string declared_type;                 // as written in the table definition; may be empty
  bool not_null = false;
  std::optional<std::string> default_value;  // the default expression as SQL text
};

// A cell carried from one database to another unchanged.
struct Blob {
  std::string bytes;
  bool operator==(const Blob&) const = default;
};
using Value = std::variant<std::monostate, std::int64_t, double, std::string, Blob>;

// 1 to 128 bytes: an ASCII letter or "_" first, then ASCII letters, digits or "_".
bool is_safe_ident(std::string_view name);

// The columns of a table in order; empty for a missing table or a name that is not safe.
tavlen::Result<std::vector<ColInfo>> table_info(project::Database& db, const std::string& table);
// The safe names among them.
tavlen::Result<std::vector<std::string>> column_names(project::Database& db, const std::string& table);

// Reads one row by rowid, one value per column. Fails when the row cannot be read whole: SQLite
// reports an error, the row is missing, or a text cell is not valid UTF-8.
tavlen::Result<std::vector<Value>> try_read_row(project::Database& db, const std::string& table,
                                                const std::vector<std::string>& columns,
                                                std::int64_t rowid);
// Inserts one row; answers the number of rows written.
tavlen::Result<int> insert_row(project::Database& db, const std::string& table,
                               const std::vector<std::string>& columns,
                               const std::vector<Value>& values);

// Runs one CREATE TABLE or CREATE INDEX statement read from a foreign file on `copy`; anything
// else is refused.
tavlen::Status replay_schema_entry(project::Database& copy, const std::string& type, const std::string& sql);

// Makes every value fit its column's declared kind: a blob in a text column becomes its UTF-8
// text where valid, anything else of the wrong kind the column's default ("Untitled" for a name
// without one). Answers whether anything changed.
bool fit_to_columns(const std::vector<ColInfo>& info, const std::vector<std::string>& columns,
                    std::vector<Value>& values);

// The complete backup archives of the book `stem` in `backup_folder`, newest first.
std::vector<fs::path> book_archives(const fs::path& backup_folder, const std::string& stem);

// The project database of an archive ("{stem}.tavlen", else "{stem}.db") in a private temporary
// file the caller deletes.
std::optional<fs::path> extract_book_database(const fs::path& archive, const std::string& stem);

// When `copy` holds fewer documents than the newest readable backup archive of the book, adds
// what it lacks from that archive (see deep_recover) and appends the added documents to
// `recovered` as restored from the backup. Answers the archive's name without ".zip", or the
// empty text when nothing was needed.
tavlen::Result<std::string> restore_from_newest_backup(project::Database& copy, const fs::path& backup_folder,
                                                       const std::string& stem,
                                                       std::vector<RecoveredDoc>& recovered);

// ---- Rebuilding one documents row ------------------------------------------------------------

// Rebuilds an unreadable documents row of the damaged file: keeps every cell that still reads,
// takes the text from the row, the newest snapshot, the newest backup archive holding it or a
// placeholder, fills the other columns and writes a note for the author. Never fails.
std::pair<RecoveredDoc, std::vector<Value>> reconstruct_document_row(
    project::Database& damaged, const fs::path& backup_folder, const std::string& stem, std::int64_t rowid,
    const std::vector<std::string>& columns, const std::vector<ColInfo>& info);

// The document's text in the newest complete backup archive of the book that holds it, with the
// archive's file name without ".zip".
struct BackupHit {
  std::string content;
  std::string label;
};
std::optional<BackupHit> find_in_backups(const fs::path& backup_folder, const std::string& stem,
                                         const std::string& document_id);

// Copies one entry of a ZIP archive into a new private file "tavlen-recover-{uuid}.tavlen" in the
// system's temporary folder; the caller deletes it. Nothing when any step fails (and then no
// partial file stays).
std::optional<fs::path> extract_tavlen_entry(const fs::path& archive, const std::string& entry);

// The name a rebuilt document gets when its own cannot be read.
inline constexpr const char* kUnreadableName = "Recovered Document";

// The placeholder content and the notes shown with a rebuilt document.
extern const char* const kPlaceholderDocument;
std::string recovery_note(const RecoverySource& source);

}  // namespace tavlen::project::recovery
