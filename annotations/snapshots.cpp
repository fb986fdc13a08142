// Snapshots: reads and writes of the `snapshots` table and the restores.
#include "annotations/snapshots.h"

#include <chrono>

#include "binder/document_body.h"
#include "binder/document_properties.h"
#include "common/clock.h"
#include "common/ids.h"
#include "document/pasted_text.h"
#include "pictures/picture_lookup.h"
#include "project/sql_params.h"

namespace tavlen::annotations {

namespace sql = project::sql;
using tavlen::Result;

namespace {

// The answer for a snapshot or document id without a row. The command tests compare this text
// exactly.
constexpr const char* kNoRows = "Query returned no rows";

// What a restore does to the document's chapter picture.
enum class PictureStep {
  leave,   // the plain restore: never touched
  settle,  // the safe restore: by the snapshot's title_image
};

// Shared by every query whose rows go through read_stored_row. The order is fixed by that reader:
// five texts at 0 to 4, then title_image at 5.
constexpr const char* kColumns = "id, document_id, content, message, created_at, title_image";

// A row of kColumns, the content as stored.
Result<Snapshot> read_stored_row(const project::Statement& row) {
  Snapshot snap;
  tavlen::Status texts = sql::text_columns(row, {{&snap.id, "id"},
                                                 {&snap.document_id, "document_id"},
                                                 {&snap.content, "content"},
                                                 {&snap.message, "message"},
                                                 {&snap.created_at, "created_at"}});
  if (!texts) return texts.take_error();
  // Read apart from the other texts because it may be NULL. NULL stays an absent value and is not
  // turned into "", since a safe restore leaves the picture alone for the first and removes it for
  // the second.
  auto picture = sql::optional_text_column(row, 5, "title_image");
  if (!picture) return picture.take_error();
  snap.title_image = std::move(*picture);
  return snap;
}

// A row of kColumns, the content in the editor's form.
Result<Snapshot> read_listed_row(const project::Statement& row) {
  auto snap = read_stored_row(row);
  // Converts only a row that was read; an error passes through unchanged.
  if (snap) snap->content = pasted_text::to_editor(snap->content);
  return snap;
}

// One snapshot with its content as stored.
Result<Snapshot> read_stored(project::Database& db, std::string_view snapshot_id) {
  // Only the constant column list is joined into the statement text; the id is bound as ?1.
  auto stmt = sql::prepare(db, std::string("SELECT ") + kColumns + " FROM snapshots WHERE id=?1", {snapshot_id});
  if (!stmt) return stmt.take_error();
  auto found = stmt->step();
  if (!found) return found.take_error();
  if (!*found) return tavlen::err(kNoRows);
  return read_stored_row(*stmt);
}

// Keeps the current text, then writes the snapshot's; inside one transaction, so that a failure
// of any step leaves neither the safety snapshot nor a change of the document.
Result<SnapshotRestore> restore_keeping_current(project::Database& db, const project::Services& services,
                                                std::string_view snapshot_id,
                                                std::string_view safety_message, PictureStep picture_step,
                                                bool restore_image) {
  // Begun before the first read, so that the snapshot, the current text and the current picture
  // all belong to the same state that is then changed. Each early return below leaves the
  // transaction uncommitted.
  auto transaction = project::Transaction::begin(db);
  if (!transaction) return transaction.take_error();
  auto snap = read_stored(db, snapshot_id);
  if (!snap) return snap.take_error();

  // The document comes from the snapshot's own row, so a caller cannot restore a text into another
  // document.
  auto current = binder::get_document_content(db, snap->document_id);
  if (!current) return current.take_error();
  // Must be read before the picture step further down, or the safety snapshot would record the new
  // picture instead of the one being replaced.
  auto current_picture = title_image_for_snapshot(db, snap->document_id);
  if (!current_picture) return current_picture.take_error();
  SnapshotRestore restore;
  restore.document_id = snap->document_id;
  // Filled by position in the order of Snapshot's fields. The picture is always present here, ""
  // for none, so a later safe restore of this safety snapshot can also remove a picture that was
  // set in the meantime.
  restore.safety = Snapshot{tavlen::new_uuid(), snap->document_id, std::move(*current), std::string(safety_message),
                            tavlen::now_rfc3339(), std::move(*current_picture)};
  // Stored before the document is overwritten. create_snapshot converts into a text of its own, so
  // `restore.safety` still holds the content as the binder gave it when it is answered.
  if (tavlen::Status kept = create_snapshot(db, restore.safety); !kept) return kept.take_error();

  // The snapshot's content goes back as stored; the write takes either form.
  tavlen::Status replaced =
      binder::replace_document_text(db, services, snap->document_id, snap->content, std::chrono::system_clock::now());
  if (!replaced) return replaced.take_error();

  // With title_image absent nothing happens; with "" the picture is cleared even if restore_image
  // is false; with a name and restore_image false the document keeps its present picture and
  // image_restored stays false.
  if (picture_step == PictureStep::settle && snap->title_image) {
    if (snap->title_image->empty()) {
      tavlen::Status cleared = binder::update_document_title_image(db, snap->document_id, std::nullopt);
      if (!cleared) return cleared.take_error();
      // Set even when the document had no picture before: it says that the picture was settled,
      // not that it changed.
      restore.image_restored = true;
    } else if (restore_image) {
      tavlen::Status set = binder::update_document_title_image(db, snap->document_id, snap->title_image);
      if (!set) return set.take_error();
      restore.image_restored = true;
    }
  }
  // The answer is handed out only after the commit succeeds, so a caller never receives the id of
  // a safety snapshot that was not kept.
  if (tavlen::Status committed = transaction->commit(); !committed) return committed.take_error();
  return restore;
}

}  // namespace

void to_json(tavlen::Json& json, const Snapshot& snapshot) {
  json = tavlen::Json::object();
  json["id"] = snapshot.id;
  json["document_id"] = snapshot.document_id;
  json["content"] = snapshot.content;
  json["message"] = snapshot.message;
  json["created_at"] = snapshot.created_at;
  // Null and "" stay apart in the answer too: null means that no picture was recorded, "" that the
  // document had none.
  json["title_image"] = snapshot.title_image ? tavlen::Json(*snapshot.title_image) : tavlen::Json(nullptr);
}

void to_json(tavlen::Json& json, const SnapshotRestore& restore) {
  json = tavlen::Json::object();
  json["document_id"] = restore.document_id;
  json["safety"] = restore.safety;
  json["image_restored"] = restore.image_restored;
}

Result<std::vector<Snapshot>> get_snapshots(project::Database& db, std::string_view document_id) {
  // The times are sorted as stored, and rows with the same time come back in no particular order,
  // as there is no second sort key.
  auto stmt = sql::prepare(db, std::string("SELECT ") + kColumns + " FROM snapshots WHERE document_id=?1 ORDER BY created_at DESC",
                           {document_id});
  if (!stmt) return stmt.take_error();
  return project::read_rows(*stmt, read_listed_row);
}

tavlen::Status create_snapshot(project::Database& db, const Snapshot& snapshot) {
  // The one place in this file where snapshot content is turned into the stored form.
  // take_snapshot and the restores both insert through here, so they hand over their content
  // unconverted.
  const std::string stored = pasted_text::to_stored(snapshot.content);
  return sql::run(db,
                  "INSERT INTO snapshots (id,document_id,content,message,created_at,title_image)"
                  " VALUES (?1,?2,?3,?4,?5,?6)",
                  {snapshot.id, snapshot.document_id, stored, snapshot.message, snapshot.created_at,
                   sql::optional_text(snapshot.title_image)});
}

Result<std::string> title_image_for_snapshot(project::Database& db, std::string_view document_id) {
  // Doubles as the check that the document exists: a missing row is an error, while an existing
  // document without a picture gives "".
  auto stmt = sql::prepare(db, "SELECT title_image_path FROM documents WHERE id=?1", {document_id});
  if (!stmt) return stmt.take_error();
  auto found = stmt->step();
  if (!found) return found.take_error();
  if (!*found) return tavlen::err(kNoRows);
  auto picture = sql::optional_text_column(*stmt, 0, "title_image_path");
  if (!picture) return picture.take_error();
  return picture->value_or("");
}

Result<Snapshot> take_snapshot(project::Database& db, std::string_view document_id, std::string_view content,
                               std::string_view message) {
  // Comes first so that an unknown document fails here, before a record is built or inserted.
  auto picture = title_image_for_snapshot(db, document_id);
  if (!picture) return picture.take_error();
  Snapshot snap{tavlen::new_uuid(), std::string(document_id), std::string(content), std::string(message),
                tavlen::now_rfc3339(), std::move(*picture)};
  if (tavlen::Status stored = create_snapshot(db, snap); !stored) return stored.take_error();
  return snap;
}

void provide_keeping_apart(project::Services& services) {
  // Captures nothing; the database and the document id arrive with each call, so the function does
  // not depend on the lifetime of anything here. `other` is the text to keep. If it cannot be
  // stored, the error is returned in place of the answer.
  services.body_overtaken = [](project::Database& db, std::string_view id, std::string_view other) -> Result<tavlen::Json> {
    auto kept = take_snapshot(db, id, other, kFromAnotherWindow);
    if (!kept) return kept.take_error();
    return tavlen::Json{{"snapshotId", kept->id}, {"message", kept->message}};
  };
}

tavlen::Status rename_snapshot(project::Database& db, std::string_view snapshot_id, std::string_view message) {
  // The message also feeds later names: after a rename to "Second", the plain restore calls its
  // safety snapshot "Before restoring “Second”".
  return sql::run(db, "UPDATE snapshots SET message=?1 WHERE id=?2", {message, snapshot_id});
}

tavlen::Status delete_snapshot(project::Database& db, std::string_view snapshot_id) {
  return sql::run(db, "DELETE FROM snapshots WHERE id=?1", {snapshot_id});
}

Result<std::string> restore_snapshot(project::Database& db, const project::Services& services,
                                     std::string_view snapshot_id) {
  // Read here only to build the safety snapshot's name; restore_keeping_current reads the row
  // again inside its transaction and works from that copy.
  auto snap = read_stored(db, snapshot_id);
  if (!snap) return snap.take_error();
  // Refers to a string inside `snap`, which therefore has to stay alive and unmoved until the name
  // is built.
  const std::string& title = snap->message.empty() ? snap->created_at : snap->message;
  const std::string safety_message = "Before restoring \u201C" + title + "\u201D";
  // The last argument has no effect with PictureStep::leave, which skips the whole picture step.
  auto restored = restore_keeping_current(db, services, snapshot_id, safety_message, PictureStep::leave, false);
  if (!restored) return restored.take_error();
  return std::move(restored->document_id);
}

Result<SnapshotRestore> restore_snapshot_keeping_current(project::Database& db, const project::Services& services,
                                                         std::string_view snapshot_id,
                                                         std::string_view safety_message, bool restore_image) {
  return restore_keeping_current(db, services, snapshot_id, safety_message, PictureStep::settle, restore_image);
}

Result<SnapshotRestore> restore_snapshot_safely(project::Database& db, const project::Services& services,
                                                const std::optional<std::filesystem::path>& project_folder,
                                                std::string_view snapshot_id, std::string_view safety_message) {
  // Filled in a block of its own, so that the statement reading the snapshot is gone before the
  // restore begins its transaction.
  std::optional<std::string> picture;
  {
    auto stmt = sql::prepare(db, "SELECT title_image FROM snapshots WHERE id=?1", {snapshot_id});
    if (!stmt) return stmt.take_error();
    auto found = stmt->step();
    if (!found) return found.take_error();
    if (!*found) return tavlen::err(kNoRows);
    auto read = sql::optional_text_column(*stmt, 0, "title_image");
    if (!read) return read.take_error();
    picture = std::move(*read);
  }
  // The order of the tests matters: picture and folder are dereferenced only once they are known
  // to be present. An empty name gives false, but the restore removes the picture in that case
  // without asking this flag.
  const bool restore_image = picture && !picture->empty() && project_folder &&
                             pictures::resolve(*project_folder, *picture).has_value();
  return restore_snapshot_keeping_current(db, services, snapshot_id, safety_message, restore_image);
}

}  // namespace tavlen::annotations
