// Backup archives: the backup folder, the database copy, writing, naming and rotating the ZIP
// copies of a book, the rescue archive of a damaged project's folder, and the backup events.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/json.h"
#include "common/result.h"
#include "common/zip_archive.h"
#include "project/database.h"
#include "settings/config.h"

namespace tavlen::project::backup {

namespace fs = std::filesystem;

// Sends one event to every window of the process: its name and its JSON payload. The triggers
// hand in the application's event emitter; tests record the events.
using EmitEvent = std::function<void(const std::string& name, const tavlen::Json& payload)>;

// A folder walk stops entering folders after this many seconds...
inline constexpr int kWalkBudgetSeconds = 600;
// ...and does not go more than this many levels below the folder it started from.
inline constexpr int kMaxWalkDepth = 64;

// The backup folder for a book: the configured `backup_dir` when it is set (created when missing;
// when it cannot be created the default is used, with a line on standard error), else the default
// folder of the settings for `book_name`. The default folder is not created here.
tavlen::Result<fs::path> resolve_backup_dir(const settings::Config& config,
                                            const std::optional<std::string>& book_name);

// A consistent copy of the open database under a temporary name of "{stem}_copy.tavlen" in the
// backup folder (created when missing), or in the system's temporary folder when the backup folder
// has no room for it, readable by this user only; when neither can hold it, the sentence says how
// much room the backup needs. Call with the database lock held.
tavlen::Result<fs::path> snapshot_db(project::Database& db, const fs::path& backup_folder, const std::string& stem);

// An entry of the book's folder that a backup did not take, and why ("it is a link, ...").
struct LeftOut {
  std::string entry;   // its name in the archive: "research/files/shelf"
  std::string reason;
};
void to_json(tavlen::Json& json, const LeftOut& left_out);

// Writes one backup archive "{stem}_{local time}.zip" into `backup_folder` from the database copy
// and the project's own folders, rotates the book's archives down to `keep` (at least 1; the
// archive just written is never deleted), deletes the database copy and sends "backup-status"
// "finished" (plus "backup-error" with the text on failure). The caller has sent "started".
// What the archive left out of the book's folder (links, pipes, files that cannot be read) goes
// to `left_out` when given.
tavlen::Status finish_backup_unlocked(const EmitEvent& emit, const fs::path& db_copy,
                                      const fs::path& project_folder, const std::string& stem,
                                      const fs::path& backup_folder, std::uint32_t keep,
                                      std::vector<LeftOut>* left_out = nullptr);

// The rescue archive "{stem}_pre-repair_{local time}.zip" of everything below the project folder,
// as it lies on disk (side files of the database included). Answers its path.
tavlen::Result<fs::path> raw_rescue_zip(const fs::path& project_folder, const std::string& stem,
                                        const fs::path& backup_folder);

// One folder of a project that its backups carry: the name it was found under, and its path.
struct OwnedDir {
  std::string name;  // as found: ".tavlen-assets", "research", "Images", "images" or a database name
  fs::path path;     // project folder / name
};

// First path components of the relative `file_path` values of documents and research items in
// the database file, each name once (ASCII case ignored). Failures give fewer names, never an error.
std::vector<std::string> db_referenced_subdirs(const fs::path& db_file);

// The project's own folders that exist: ".tavlen-assets", "research", "Images", "images", then
// the folders the database refers to; one entry per real folder (the first name found wins). A
// name that is a link to a folder is never one of them: it could lead a backup or a copy anywhere
// outside the book. Such names go to `links` when given, except a link to one of the folders kept
// (as "images" linked to "Images"), which is the same folder under another name.
std::vector<OwnedDir> existing_owned_dirs(const fs::path& project_folder, const fs::path& db_file,
                                          std::vector<OwnedDir>* links = nullptr);

// Walks `folder` into the archive with a fresh deadline: every file below it as a stored entry
// "{prefix}/{path below the folder}" (no prefix: the path alone). Files whose extension is one of
// `excluded_extensions` (no dot, ASCII case ignored) are left out. Answers whether the walk was
// complete (false when a nesting limit or the deadline cut it short).
tavlen::Result<bool> add_dir_to_zip(tavlen::ZipWriter& zip, const fs::path& folder,
                                    const std::string& prefix,
                                    const std::vector<std::string>& excluded_extensions);

// The recursive walk itself, for writers that share one deadline across several folders.
// `complete` is cleared when a folder is skipped for depth or time. Links are not followed and
// only regular files are read: a link, a pipe or a device, and a file that cannot be read (no
// permission), are left out with a warning in the log.
tavlen::Status add_dir_to_zip_inner(tavlen::ZipWriter& zip, const fs::path& folder,
                                    const std::string& prefix,
                                    const std::vector<std::string>& excluded_extensions, int depth,
                                    std::chrono::steady_clock::time_point deadline,
                                    bool& complete, std::vector<LeftOut>* left_out = nullptr);

// "{folder}/{base}.zip" when nothing is there, else the first free "{folder}/{base} ({n}).zip".
fs::path unique_zip_path(const fs::path& folder, const std::string& base);

// Whether `file_name` names a complete backup archive of the book `stem`:
// "{stem}_DDDD-DD-DD_DD-DD-DD.zip", optionally with " ({digits})" before ".zip".
bool matches_backup_name(std::string_view file_name, std::string_view stem);

// Deletes the oldest complete archives of the book until `keep` remain (a `keep` of 0 counts as
// 1). Archives are ordered by their files' modification times; a time still to come gives way to
// the time stamp of the name, and one whose name is still to come as well counts as the oldest.
// `protect` is never deleted, whatever its time, nor what was made since it, and neither is the
// newest archive whose database holds more documents than the one of `protect`, which is kept
// besides the `keep` newest. A folder that
// cannot be listed is an error; a failed deletion is not.
tavlen::Status rotate_backups(const fs::path& backup_folder, const std::string& stem,
                              std::uint32_t keep, const fs::path& protect);

// Log and send "backup-status" with "started" or "finished"...
void emit_status(const EmitEvent& emit, const std::string& status);
// ...and "backup-error" with an error sentence.
void emit_backup_failed(const EmitEvent& emit, const std::string& error);

}  // namespace tavlen::project::backup
