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

#include "database.h"
#include "json.h"
#include "result.h"

namespace recovery {

namespace fs = std::filesystem;

// Whether a failed open or first read means the file itself is damaged, so that repair is worth
// offering: SQLITE_CORRUPT, SQLITE_NOTADB, a short read, or a broken shared-memory file.
bool is_damaged_file_error(const tavlen::DbCodes& codes);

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
};

// Rebuilds `damaged` into "{stem}.repaired.tavlen" beside it: the declared tables and indexes,
// then every readable row; an unreadable documents row is rebuilt, other unreadable rows are
// dropped. The damaged file is opened read-only and never changed. When the copy fails SQLite's
// integrity check it is deleted and the answer says so. Blocks the calling thread.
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
tavlen::Result<std::vector<ColInfo>> table_info(tavlen::Database& db, const std::string& table);
// The safe names among them.
tavlen::Result<std::vector<std::string>> column_names(tavlen::Database& db, const std::string& table);

// Reads one row by rowid, one value per column. Fails when the row cannot be read whole: SQLite
// reports an error, the row is missing, or a text cell is not valid UTF-8.
tavlen::Result<std::vector<Value>> try_read_row(tavlen::Database& db, const std::string& table,
                                                const std::vector<std::string>& columns,
                                                std::int64_t rowid);
// Inserts one row; answers the number of rows written.
tavlen::Result<int> insert_row(tavlen::Database& db, const std::string& table,
                               const std::vector<std::string>& columns,
                               const std::vector<Value>& values);

// ---- Rebuilding one documents row ------------------------------------------------------------

// Rebuilds an unreadable documents row of the damaged file: keeps every cell that still reads,
// takes the text from the row, the newest snapshot, the newest backup archive holding it or a
// placeholder, fills the other columns and writes a note for the author. Never fails.
std::pair<RecoveredDoc, std::vector<Value>> reconstruct_document_row(
    tavlen::Database& damaged, const fs::path& backup_folder, const std::string& stem, std::int64_t rowid,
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

// The placeholder content and the notes shown with a rebuilt document.
extern const char* const kPlaceholderDocument;
std::string recovery_note(const RecoverySource& source);

}  // namespace recovery
