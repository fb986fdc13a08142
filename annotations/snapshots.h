// Snapshots: saved copies of one document's text with the name of its chapter picture at that
// moment, and their restore, which always keeps the document's current text as a snapshot first.
//
// Commands (each locks the open project's database for its whole run; an error answer is the
// database's message):
//   "create_snapshot" {documentId, content, message} -> take_snapshot
//   "get_snapshots" {documentId}                     -> get_snapshots (newest first)
//   "rename_snapshot" {snapshotId, message}          -> rename_snapshot
//   "delete_snapshot" {snapshotId}                   -> delete_snapshot
//   "restore_snapshot" {snapshotId}                  -> restore_snapshot, answered as the document id
//   "restore_snapshot_safely" {snapshotId, safetyMessage}
//        -> the open project's folder is read under the path lock, which is released before the
//           database lock is taken; then restore_snapshot_safely
// Rename and delete of an id that matches no row change nothing and answer null.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/json.h"
#include "common/result.h"
#include "project/database.h"
#include "project/services.h"

namespace tavlen::annotations {

struct Snapshot {
  std::string id;
  std::string document_id;
  std::string content;     // TipTap JSON; the editor's form wherever a record leaves this module
  std::string message;     // the snapshot's name; may be empty
  std::string created_at;  // UTC, RFC 3339
  // The document's chapter picture then: a stored picture name, "" for none, or absent in rows
  // written before pictures were recorded (a restore then leaves the picture alone).
  std::optional<std::string> title_image;
};
// {"id", "document_id", "content", "message", "created_at", "title_image" (null when absent)}
void to_json(tavlen::Json& json, const Snapshot& snapshot);

// The answer of a restore that keeps the current text.
struct SnapshotRestore {
  std::string document_id;     // the document that was restored
  Snapshot safety;             // the snapshot of the text it had just before, content in editor form
  bool image_restored = false; // the restore set or removed the document's chapter picture
};
// {"document_id", "safety", "image_restored"}
void to_json(tavlen::Json& json, const SnapshotRestore& restore);

// A document's snapshots, newest first, contents in editor form; an unknown document has none.
tavlen::Result<std::vector<Snapshot>> get_snapshots(project::Database& db, std::string_view document_id);
// Stores the record as given, its content turned into the stored form.
tavlen::Status create_snapshot(project::Database& db, const Snapshot& snapshot);
// The document's chapter picture name to record in a snapshot ("" for none); "Query returned no
// rows" when the document does not exist.
tavlen::Result<std::string> title_image_for_snapshot(project::Database& db, std::string_view document_id);

// Takes a snapshot of `content` (the text the caller is editing, which may be newer than the last
// save) with the document's current picture name, a new id and the current time. Answers the
// record as built, its content exactly as sent. A document that does not exist stores nothing.
tavlen::Result<Snapshot> take_snapshot(project::Database& db, std::string_view document_id, std::string_view content,
                                       std::string_view message);
// The message is stored exactly as sent.
tavlen::Status rename_snapshot(project::Database& db, std::string_view snapshot_id, std::string_view message);
tavlen::Status delete_snapshot(project::Database& db, std::string_view snapshot_id);

// The name of the snapshot that keeps a document's text written by another window, which a save
// from this one is about to replace.
inline constexpr const char* kFromAnotherWindow = "Text from another window";
// Provides `body_overtaken`: such a text is kept as a snapshot named `kFromAnotherWindow`, and the
// save's answer carries {"snapshotId", "message"}.
void provide_keeping_apart(project::Services& services);

// The plain restore: writes the snapshot's text into its document and leaves the chapter picture
// alone. Like every restore it first keeps the current text as a snapshot, named
// "Before restoring “{message}”" (an unnamed snapshot is named by its time), all in one
// transaction. Answers the document's id.
tavlen::Result<std::string> restore_snapshot(project::Database& db, const project::Services& services,
                                             std::string_view snapshot_id);

// The safe restore's work inside the database, in one transaction that any failure rolls back
// whole: keeps the current text and picture as a snapshot named `safety_message`, writes the
// snapshot's text into the document (not counted as writing) and settles the chapter picture by
// the snapshot's `title_image`: absent leaves it; "" removes it; a name sets it back only when
// `restore_image` says its file still exists.
tavlen::Result<SnapshotRestore> restore_snapshot_keeping_current(project::Database& db, const project::Services& services,
                                                                 std::string_view snapshot_id,
                                                                 std::string_view safety_message, bool restore_image);

// The safe restore as the interface asks for it: decides whether the snapshot's picture can come
// back (a name that the picture lookup finds as a regular file in the project's folder; never
// while no project file is open, `project_folder` empty) and runs
// restore_snapshot_keeping_current. Every restore writes the text through the binder, which tells
// the statistics through `services`.
tavlen::Result<SnapshotRestore> restore_snapshot_safely(project::Database& db, const project::Services& services,
                                                        const std::optional<std::filesystem::path>& project_folder,
                                                        std::string_view snapshot_id, std::string_view safety_message);

}  // namespace tavlen::annotations
