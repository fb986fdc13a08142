// The shared insert of a document, the sibling shift before it, and the positions of new nodes.
#include "binder/document_create.h"

#include <limits>
#include <vector>

#include "binder/internal/tree_steps.h"
#include "common/clock.h"
#include "common/ids.h"
#include "document/pasted_text.h"

namespace tavlen::binder {

using project::Database;
using tavlen::err;
using tavlen::Result;
using tavlen::Status;

// Adds nodes to the documents table and works out the place of a new one among its siblings.
// create_document_at turns the requested index into a stored position through position_for_index,
// builds the record with a new id and hands it to create_document, which makes room among the
// siblings and ends in insert_document. The index has to be resolved before the shift, because it
// is looked up in the positions as they stand. The functions share no state beyond the database
// they are given.
Status create_document(Database& db, const Document& doc) {
  // A record at the top level skips the shift, so its position is stored as it is, even when
  // another top-level node already has it.
  if (doc.parent_id) {
    // With siblings at 0, 1, 2 and a record at 1, the siblings become 0, 2, 3 and 1 is free.
    // Siblings that share a position move together.
    auto shift = db.prepare(
        "UPDATE documents SET position = position + 1 WHERE parent_id = ?1 AND position >= ?2");
    if (!shift) return shift.take_error();
    shift->bind_text(1, *doc.parent_id).bind_int(2, doc.position);
    if (Status done = shift->run(); !done) return done;
  }
  return insert_document(db, doc);
}

Status insert_document(Database& db, const Document& doc) {
  // The 27 placeholders follow the column list and the binds below go by number, so a new column
  // needs its name, its placeholder and its bind added together.
  auto insert = db.prepare(
      "INSERT INTO documents (id, parent_id, name, content, doc_type, position, created_at,"
      " updated_at, synopsis, notes, label_id, status_id, system_role, original_parent_id,"
      " original_position, title_image_path, show_heading, file_path, file_type, mime_type,"
      " folder_color, source_url, linked_entry_ids, recovery_note, excluded_from_compile, is_book,"
      " chapter_kind) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, ?15,"
      " ?16, ?17, ?18, ?19, ?20, ?21, ?22, ?23, ?24, ?25, ?26, ?27)");
  if (!insert) return insert.take_error();
  insert->bind_text(1, doc.id).bind_optional_text(2, doc.parent_id).bind_text(3, doc.name);
  // Only the bound text is converted. The record is const, so the Document that create_document_at
  // returns keeps the content as it was passed in.
  insert->bind_text(4, pasted_text::to_stored(doc.content)).bind_text(5, doc.doc_type);
  insert->bind_int(6, doc.position).bind_text(7, doc.created_at).bind_text(8, doc.updated_at);
  insert->bind_text(9, doc.synopsis).bind_text(10, doc.notes);
  insert->bind_optional_text(11, doc.label_id).bind_optional_text(12, doc.status_id);
  insert->bind_optional_text(13, doc.system_role).bind_optional_text(14, doc.original_parent_id);
  if (doc.original_position) {
    insert->bind_int(15, *doc.original_position);
  } else {
    insert->bind_null(15);
  }
  insert->bind_optional_text(16, doc.title_image_path).bind_int(17, doc.show_heading ? 1 : 0);
  insert->bind_text(18, doc.file_path).bind_text(19, doc.file_type).bind_text(20, doc.mime_type);
  insert->bind_optional_text(21, doc.folder_color).bind_optional_text(22, doc.source_url);
  insert->bind_text(23, doc.linked_entry_ids).bind_optional_text(24, doc.recovery_note);
  insert->bind_int(25, doc.excluded_from_compile ? 1 : 0).bind_int(26, doc.is_book ? 1 : 0);
  insert->bind_optional_text(27, doc.chapter_kind);
  return insert->run();
}

// Loads the positions of all children in order, then picks by index. With children at 0, 3, 7,
// index 1 gives 3, index -4 gives 0 and index 5 gives 8.
Result<std::int32_t> position_for_index(Database& db, std::string_view parent_id, std::int32_t index) {
  auto stmt = db.prepare("SELECT position FROM documents WHERE parent_id = ?1 ORDER BY position");
  if (!stmt) return stmt.take_error();
  stmt->bind_text(1, parent_id);
  std::vector<std::int64_t> positions;
  Status read = stmt->each_row([&]() -> Status {
    // SQLite can hold text or a real number in a column declared as integer, so the type is tested
    // before the value is read. A NULL is refused here too.
    if (stmt->type_at(0) != SQLITE_INTEGER) {
      return err("The column position of a document holds a value that is not an integer.");
    }
    positions.push_back(stmt->int_at(0));
    return {};
  });
  if (!read) return read.take_error();
  // Every position is tested, not just the chosen one, which makes both casts below lossless. One
  // oversized value therefore fails the call whatever the index.
  for (std::int64_t position : positions) {
    if (position < std::numeric_limits<std::int32_t>::min() ||
        position > std::numeric_limits<std::int32_t>::max()) {
      return err("The column position of a document holds " + std::to_string(position) +
                 ", which does not fit in a 32-bit integer.");
    }
  }
  if (index < 0) index = 0;
  if (static_cast<std::size_t>(index) < positions.size()) {
    return static_cast<std::int32_t>(positions[static_cast<std::size_t>(index)]);
  }
  if (positions.empty()) return 0;
  // The highest 32-bit position has no successor that fits the result, so appending after it is
  // refused.
  if (positions.back() == std::numeric_limits<std::int32_t>::max()) return positions_run_out();
  return static_cast<std::int32_t>(positions.back() + 1);
}

Result<std::int32_t> count_children(Database& db, std::string_view parent_id) {
  auto stmt = db.prepare("SELECT COUNT(*) FROM documents WHERE parent_id = ?1");
  if (!stmt) return stmt.take_error();
  stmt->bind_text(1, parent_id);
  auto row = stmt->step();
  if (!row) return row.take_error();
  // COUNT(*) without grouping yields one row even for a parent without children.
  return *row ? static_cast<std::int32_t>(stmt->int_at(0)) : 0;
}

Result<std::int32_t> next_child_position(Database& db, std::string_view parent_id) {
  return next_position_under(db, std::string(parent_id));
}

Result<Document> create_document_at(Database& db, const NewDocument& request,
                                    const std::string& content) {
  std::int32_t position = request.position;
  if (request.parent_id) {
    // Comes before position_for_index, which cannot tell a missing parent from an empty one and
    // would answer 0 for both.
    auto exists = document_exists(db, *request.parent_id);
    if (!exists) return exists.take_error();
    if (!*exists) return tavlen::err(kParentGone);
    auto placed = position_for_index(db, *request.parent_id, request.position);
    if (!placed) return placed.take_error();
    position = *placed;
  }
  const std::string now = tavlen::now_rfc3339();
  Document doc;
  doc.id = tavlen::new_uuid();
  doc.parent_id = request.parent_id;
  doc.name = request.name;
  doc.doc_type = request.doc_type;
  doc.content = content;
  doc.position = position;
  doc.created_at = now;
  doc.updated_at = now;
  if (Status made = create_document(db, doc); !made) return made.take_error();
  return doc;
}

}  // namespace tavlen::binder
