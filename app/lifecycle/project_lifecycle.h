// The project lifecycle of a window process: creating, opening (with its finishing steps and the
// repair of a damaged file), starting an untitled project, closing, saving as and copying a book,
// and discarding a book that was just created.
//
// The commands, each run on the thread that delivers it (answers as in the comments below):
//   "create_project" {name, parentDir}        -> create_project
//   "open_project" {path}                     -> open_project
//   "new_project"                             -> new_project
//   "close_project"                           -> close_project
//   "save_project_as" {name, parentDir}       -> save_project_as
//   "get_pending_file_to_open"                -> get_pending_file_to_open
//   "allow_project_scope" {path}              -> allow_project_scope
//   "mark_project_closed_cleanly"             -> mark_project_closed_cleanly
//   "repair_and_open_project" {path}          -> repair_and_open_project
//   "discard_new_project" {dbPath}            -> discard_new_project
//   "save_project_copy" {path}                -> save_project_copy
//   "create_project_from_template" {zipPath, name, parentDir} -> create_project_from_template
#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>

#include "app/lifecycle/book_lock.h"
#include "common/json.h"
#include "common/result.h"
#include "project/app_state.h"
#include "project/database.h"
#include "registry/app_handle.h"
#include "registry/command_registry.h"
#include "settings/config.h"

namespace tavlen::app::lifecycle {

namespace fs = std::filesystem;

// Registers the commands listed above.
void register_commands(registry::Registry& registry);

// ---- Creating, the untitled project, closing ------------------------------------------------

// The check of a book's name before it becomes a folder: the empty text, "." and "..", and names
// holding "/" or a NUL byte are refused, so the book's folder always lands inside the chosen one.
tavlen::Status check_book_name(const std::string& name);

// "create_project": the folder `parent_dir`/`name` with "research/images" and "research/files",
// the project file "{name}.tavlen" in it with its root folders, made the open project, claimed
// and put first among the recent projects. Answers {"projectFolder", "dbPath", "draftId",
// "notesId", "researchId", "trashId"}. A failure removes the folders and the file it made.
tavlen::Result<tavlen::Json> create_project(registry::AppHandle& app, project::AppState& state,
                                            settings::ConfigState& settings,
                                            const std::string& name,
                                            const std::string& parent_dir);

// "create_project_from_template": the template unpacked into `parent_dir`/`name` (name trimmed),
// its fonts installed, then opened, claimed and put first among the recent projects. Answers
// {"projectFolder", "dbPath", "draftId", "notesId", "researchId", "trashId", "templateName",
// "templateCreator"}.
tavlen::Result<tavlen::Json> create_project_from_template(registry::AppHandle& app, project::AppState& state,
                                                          settings::ConfigState& settings,
                                                          const std::string& zip_path, const std::string& name,
                                                          const std::string& parent_dir);

// "new_project": an untitled in-memory project in place of the open one; the book lock is given
// up and the recent lists stay as they are.
tavlen::Status new_project(project::AppState& state);

// "close_project": the empty in-memory stand-by in place of the open project, no project path,
// no book lock. Saving, the closing backup and the clean-shutdown mark are the interface's steps
// before it.
tavlen::Status close_project(project::AppState& state);

// "discard_new_project": removes the book that was created in this window and is still open
// (the interface calls it when an import into a new book failed). Only the project file, its
// side files and the empty folders of a new book are deleted; whatever the user put there
// stays. Any other path is refused.
tavlen::Status discard_new_project(project::AppState& state, settings::ConfigState& settings,
                                   const std::string& db_path);

// ---- Opening --------------------------------------------------------------------------------

// "open_project": a project file, or a book folder holding one, opened under this process's
// claim. Answers the finished opening's {"status": "ok", ...}, or {"status": "wal_recoverable",
// "path"} for a damaged file, or an error sentence (a missing book, a book open in another
// window, SQLite's message).
tavlen::Result<tavlen::Json> open_project(registry::AppHandle& app, project::AppState& state,
                                          settings::ConfigState& settings, const std::string& path);

// The second half of every opening: probes the new database, runs the open-time repairs and
// upgrades, resets the clean-shutdown mark, makes the database the open project, starts the
// backup after an unclean exit, claims the book (`claim` is consumed then) and updates the
// recent lists. The database is the open project when this answers {"status": "ok", ...};
// otherwise it has been closed and nothing changed.
tavlen::Result<tavlen::Json> finish_opening_project(registry::AppHandle& app,
                                                    project::AppState& state,
                                                    settings::ConfigState& settings,
                                                    project::Database db,
                                                    const fs::path& project_file,
                                                    app::book_lock::BookClaim& claim);

// The start-up opening of the book the process was asked to open: when no other window holds it
// and its database opens (a missing file is created as a new book), its root folders are ensured
// (a failure ignored) and the book is claimed. Nothing otherwise; the interface's "open_project"
// of the same path then tells the user why. Finishing the opening is left to that command.
std::optional<project::Database> open_requested_book(const fs::path& project_file,
                                                  const project::Services& services);

// True for an object whose "status" is the text "wal_recoverable".
bool is_wal_recoverable_result(const tavlen::Json& value);

// "repair_and_open_project": a rescue archive of the book's folder first, then the book reopened
// without its "-wal" and "-shm" side files, and only when that fails a row-by-row rebuild moved
// over the damaged file; the rebuild's documents are answered under "recoveredDocs".
tavlen::Result<tavlen::Json> repair_and_open_project(registry::AppHandle& app,
                                                     project::AppState& state,
                                                     settings::ConfigState& settings,
                                                     const std::string& path);

// "get_pending_file_to_open": the path the process was asked to open, handed out once.
std::optional<std::string> get_pending_file_to_open(project::AppState& state);

// "allow_project_scope": lets the page load the files of the open project's folder and of its
// ".tavlen-assets". Only the open project file is accepted.
tavlen::Status allow_project_scope(registry::AppHandle& app, project::AppState& state,
                                   const std::string& path);

// "mark_project_closed_cleanly": the clean-shutdown mark "1" in the open database.
tavlen::Status mark_project_closed_cleanly(project::AppState& state);

// ---- Save as and copies ---------------------------------------------------------------------

// "save_project_as": a copy of the open book as `parent_dir`/`name` (name trimmed) with its own
// folders and a consistent copy of the database; the open project stays open and claimed.
// Answers {"projectFolder", "dbPath"}.
tavlen::Result<tavlen::Json> save_project_as(project::AppState& state, const std::string& name,
                                             const std::string& parent_dir);

// "save_project_copy": a compacted copy of the open database at `path`; nothing else changes.
tavlen::Status save_project_copy(project::AppState& state, const std::string& path);

}  // namespace tavlen::app::lifecycle
