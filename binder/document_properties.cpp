// The property writers of a document and its type conversion.
#include "binder/document_properties.h"

#include "binder/internal/tree_steps.h"
#include "common/clock.h"
#include "project/sql_params.h"

namespace tavlen::binder {

using project::Database;
using tavlen::Result;
using tavlen::Status;

// Writes the properties of a document row, each writer with an UPDATE by id, and reads back the
// tag lists. Conditions sit in the WHERE clause where they can, so one statement both decides and
// writes: the comparison with the stored value keeps updated_at still when nothing changes, and
// the chapter and part restrictions work the same way. Only the type conversion needs rules that
// span rows, so it first reads the document and, for a part, its parent. No state is kept between
// calls.
Status update_document_meta(Database& db, std::string_view id, std::string_view synopsis,
                            std::string_view notes, const std::optional<std::string>& label_id,
                            const std::optional<std::string>& status_id) {
  // One differing value is enough to write all four. Plain "!=" against a stored NULL gives NULL
  // rather than true, so a first label on an unlabelled document would never be written; IS NOT
  // treats NULL as a value.
  auto stmt = db.prepare(
      "UPDATE documents SET synopsis=?1, notes=?2, label_id=?3, status_id=?4, updated_at=?5"
      " WHERE id=?6 AND (synopsis IS NOT ?1 OR notes IS NOT ?2 OR label_id IS NOT ?3"
      " OR status_id IS NOT ?4)");
  if (!stmt) return stmt.take_error();
  stmt->bind_text(1, synopsis).bind_text(2, notes).bind_optional_text(3, label_id);
  stmt->bind_optional_text(4, status_id).bind_text(5, tavlen::now_rfc3339()).bind_text(6, id);
  return stmt->run();
}

Status update_document_name(Database& db, std::string_view id, std::string_view name) {
  // ?1 is both the new name and the one compared, so one bind serves both uses. Setting the stored
  // name again matches no row and still succeeds.
  auto stmt = db.prepare("UPDATE documents SET name=?1, updated_at=?2 WHERE id=?3 AND name IS NOT ?1");
  if (!stmt) return stmt.take_error();
  stmt->bind_text(1, name).bind_text(2, tavlen::now_rfc3339()).bind_text(3, id);
  return stmt->run();
}

// Reads the stored role and type, applies the refusals in order and only then writes. The root
// folder test comes first, so it answers before any rule about the new type.
Status update_document_type(Database& db, std::string_view id, std::string_view new_type) {
  std::string stored_type;
  {
    auto stmt = db.prepare("SELECT system_role, doc_type FROM documents WHERE id=?1");
    if (!stmt) return stmt.take_error();
    stmt->bind_text(1, id);
    auto row = stmt->step();
    if (!row) return row.take_error();
    if (!*row) return no_rows();
    // Copied out because the folder rule below needs the type after this statement has gone out of
    // scope.
    stored_type = stmt->text_at(1);
    if (!stmt->is_null(0) || stored_type == "system_folder") {
      return refusal("The Draft, Research, Notes and Trash folders can't be converted");
    }
  }
  // This also refuses "folder" to "folder", so for a folder the unchanged type is an error and not
  // a silent success.
  if (stored_type == "folder" && new_type != "chapter" && new_type != "part") {
    return refusal("A folder can be converted to a Part or a Chapter");
  }
  // The same nesting rule as in check_new_parent of the move; the two have to change together. A
  // part at the top level has no parent to test.
  if (new_type == "part") {
    auto parent = read_parent(db, id);
    if (!parent) return parent.take_error();
    if (*parent) {
      auto parent_type = read_doc_type(db, **parent);
      if (!parent_type) return parent_type.take_error();
      if (*parent_type == "chapter") {
        return refusal("Cannot convert to Part while nested directly inside a Chapter");
      }
    }
  }
  // The kind is cleared only along with a real change of type: "chapter" to "chapter" matches no
  // row and keeps a stored "prologue". The is_book flag is not reset by a conversion.
  auto stmt = db.prepare(
      "UPDATE documents SET doc_type=?1, updated_at=?2, chapter_kind=NULL WHERE id=?3 AND doc_type IS NOT ?1");
  if (!stmt) return stmt.take_error();
  stmt->bind_text(1, new_type).bind_text(2, tavlen::now_rfc3339()).bind_text(3, id);
  return stmt->run();
}

Status update_document_title_image(Database& db, std::string_view id,
                                   const std::optional<std::string>& picture) {
  // Only the stored name changes; no picture file is touched here.
  auto stmt = db.prepare(
      "UPDATE documents SET title_image_path=?1, updated_at=?2 WHERE id=?3 AND title_image_path IS NOT ?1");
  if (!stmt) return stmt.take_error();
  stmt->bind_optional_text(1, picture).bind_text(2, tavlen::now_rfc3339()).bind_text(3, id);
  return stmt->run();
}

Status update_document_heading_visibility(Database& db, std::string_view id, bool show) {
  // A stored NULL differs from both 1 and 0, so either choice replaces it.
  auto stmt = db.prepare(
      "UPDATE documents SET show_heading=?1, updated_at=?2 WHERE id=?3 AND show_heading IS NOT ?1");
  if (!stmt) return stmt.take_error();
  stmt->bind_int(1, show ? 1 : 0).bind_text(2, tavlen::now_rfc3339()).bind_text(3, id);
  return stmt->run();
}

Status set_document_color(Database& db, std::string_view id, const std::optional<std::string>& color) {
  auto stmt = db.prepare("UPDATE documents SET folder_color=?1 WHERE id=?2");
  if (!stmt) return stmt.take_error();
  stmt->bind_optional_text(1, color).bind_text(2, id);
  return stmt->run();
}

Status set_document_is_book(Database& db, std::string_view id, bool is_book) {
  // The type test is part of the update, so nothing can change between test and write. The status
  // does not tell a caller whether a row matched.
  auto stmt = db.prepare("UPDATE documents SET is_book=?1 WHERE id=?2 AND doc_type='part'");
  if (!stmt) return stmt.take_error();
  stmt->bind_int(1, is_book ? 1 : 0).bind_text(2, id);
  return stmt->run();
}

Status set_document_excluded_from_compile(Database& db, std::string_view id, bool excluded) {
  auto stmt = db.prepare("UPDATE documents SET excluded_from_compile=?1 WHERE id=?2");
  if (!stmt) return stmt.take_error();
  stmt->bind_int(1, excluded ? 1 : 0).bind_text(2, id);
  return stmt->run();
}

Status set_chapter_kind(Database& db, std::string_view id, const std::optional<std::string>& kind) {
  std::optional<std::string> stored;
  // Other text leaves `stored` empty, so an unknown kind ends as NULL in the column and not as an
  // error.
  if (kind && (*kind == "prologue" || *kind == "epilogue")) stored = kind;
  auto stmt = db.prepare("UPDATE documents SET chapter_kind=?1 WHERE id=?2 AND doc_type='chapter'");
  if (!stmt) return stmt.take_error();
  stmt->bind_optional_text(1, stored).bind_text(2, id);
  return stmt->run();
}

Status clear_recovery_note(Database& db, std::string_view id) {
  auto stmt = db.prepare("UPDATE documents SET recovery_note=NULL WHERE id=?1");
  if (!stmt) return stmt.take_error();
  stmt->bind_text(1, id);
  return stmt->run();
}

Status set_linked_entry_ids(Database& db, std::string_view id, std::string_view linked_entry_ids) {
  // The values are listed in placeholder order: the list text for ?1, then the id for ?2.
  return project::sql::run(db, "UPDATE documents SET linked_entry_ids=?1 WHERE id=?2", {linked_entry_ids, id});
}

Result<std::vector<TaggedDocument>> tagged_documents(Database& db) {
  // The comparison is textual: an empty string or "[ ]" is returned as well. A NULL list is left
  // out, since NULL != '[]' is not true, which agrees with the document reads that take NULL as
  // "[]". No order is asked for, so callers cannot rely on one.
  auto stmt = project::sql::prepare(db, "SELECT id, linked_entry_ids FROM documents WHERE linked_entry_ids != '[]'");
  if (!stmt) return stmt.take_error();
  std::vector<TaggedDocument> rows;
  Status read = stmt->each_row([&]() -> Status {
    TaggedDocument row;
    Status columns = project::sql::text_columns(*stmt, {{&row.id, "id"}, {&row.linked_entry_ids, "linked_entry_ids"}});
    // The row is moved into the result only once both columns have been read; otherwise the column
    // error is passed on to end the read.
    if (columns) rows.push_back(std::move(row));
    return columns;
  });
  if (!read) return read.take_error();
  return rows;
}

}  // namespace tavlen::binder
