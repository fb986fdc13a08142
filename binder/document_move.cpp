// The move of a document: the tree rules checked first, then the renumbering in one savepoint.
#include "binder/document_move.h"

#include <vector>

#include "binder/internal/tree_steps.h"

namespace tavlen::binder {

using project::Database;
using tavlen::Result;
using tavlen::Status;

namespace {

// Moves a document by rewriting its parent and the positions of the siblings around it.
// move_document checks the tree rules first, then works inside a savepoint: it lists the target's
// children without the moved document, numbers those before the index, writes the document itself,
// numbers those after it and finally closes the gap under the old parent. Because the moved
// document is left out of each list, the index counts only the other children. The commit is the
// last step, so every earlier return abandons the renumbering as a whole.
struct Sibling {
  std::string id;
  std::int64_t position = 0;
};

// IS also matches NULL, so an absent parent lists the top-level nodes, where "=" would find no
// row. The list is complete before the first position is written, so the updates cannot disturb a
// running read.
Result<std::vector<Sibling>> read_children(Database& db, const std::optional<std::string>& parent,
                                           std::string_view except_id) {
  auto stmt = db.prepare(
      "SELECT id, position FROM documents WHERE parent_id IS ?1 AND id != ?2 ORDER BY position");
  if (!stmt) return stmt.take_error();
  stmt->bind_optional_text(1, parent).bind_text(2, except_id);
  std::vector<Sibling> children;
  Status read = stmt->each_row([&] { children.push_back(Sibling{stmt->text_at(0), stmt->int_at(1)}); });
  if (!read) return read.take_error();
  return children;
}

Status set_position(Database& db, const std::string& id, std::int64_t position) {
  auto stmt = db.prepare("UPDATE documents SET position=?1 WHERE id=?2");
  if (!stmt) return stmt.take_error();
  stmt->bind_int(1, position).bind_text(2, id);
  return stmt->run();
}

// Renumbers the siblings from 0 in their order, writing only those whose position differs.
Status renumber(Database& db, const std::vector<Sibling>& siblings) {
  // Positions 0, 2, 5 become 0, 1, 2 with two writes, the first row being left alone.
  std::int64_t i = 0;
  for (const Sibling& sibling : siblings) {
    if (sibling.position != i) {
      if (Status done = set_position(db, sibling.id, i); !done) return done;
    }
    ++i;
  }
  return {};
}

// Runs only when a new parent is given, so a root folder can still be reordered at the top level.
// The cheap comparison comes first and gives the document itself its own message.
Status check_new_parent(Database& db, std::string_view id, const std::string& new_parent) {
  if (new_parent == id) return refusal("Cannot move a document into itself");
  // A document placed below its own descendant would form a loop that no longer hangs from the top
  // level.
  auto inside = is_self_or_ancestor(db, id, new_parent);
  if (!inside) return inside.take_error();
  if (*inside) return refusal(kIntoOwnDescendant);

  auto stmt = db.prepare("SELECT doc_type, system_role FROM documents WHERE id=?1");
  if (!stmt) return stmt.take_error();
  stmt->bind_text(1, id);
  auto row = stmt->step();
  if (!row) return row.take_error();
  if (!*row) return no_rows();
  const std::string type = stmt->text_at(0);
  // Either mark is enough: a system role of any value, or the type "system_folder" with no role.
  if (!stmt->is_null(1) || type == "system_folder") return refusal(kRootFoldersStay);
  // Only the direct parent's type counts, so a part may go into a folder that itself lies in a
  // chapter.
  if (type == "part") {
    auto parent_type = read_doc_type(db, new_parent);
    if (!parent_type) return parent_type.take_error();
    if (*parent_type == "chapter") return refusal("Cannot move a Part directly inside a Chapter");
  }
  return {};
}

}  // namespace

Status move_document(Database& db, std::string_view id, const std::optional<std::string>& new_parent,
                     std::int32_t index) {
  if (new_parent) {
    if (Status allowed = check_new_parent(db, id, *new_parent); !allowed) return allowed;
  }
  // Read before the update below overwrites it; the old parent is needed afterwards to close the
  // gap.
  auto old_parent = read_parent(db, id);
  if (!old_parent) return old_parent.take_error();
  // Two absent parents compare equal, so reordering at the top level counts as staying under the
  // same parent.
  const bool same_parent = *old_parent == new_parent;

  auto savepoint = Savepoint::begin(db);
  if (!savepoint) return savepoint.take_error();

  auto siblings = read_children(db, new_parent, id);
  if (!siblings) return siblings.take_error();
  // The index is taken as unsigned: a negative one appends rather than counting from the end.
  std::size_t at = static_cast<std::size_t>(static_cast<std::uint32_t>(index));
  // An index of -1 has become 4294967295 by now. With three siblings it is cut to 3, as an index
  // of 7 would be.
  if (at > siblings->size()) at = siblings->size();

  std::vector<Sibling> before(siblings->begin(), siblings->begin() + static_cast<std::ptrdiff_t>(at));
  std::vector<Sibling> after(siblings->begin() + static_cast<std::ptrdiff_t>(at), siblings->end());
  if (Status done = renumber(db, before); !done) return done;
  {
    auto stmt = db.prepare("UPDATE documents SET parent_id=?1, position=?2 WHERE id=?3");
    if (!stmt) return stmt.take_error();
    stmt->bind_optional_text(1, new_parent).bind_int(2, static_cast<std::int64_t>(at)).bind_text(3, id);
    if (Status done = stmt->run(); !done) return done;
    // An UPDATE that matches no row still succeeds in SQL, so the row count is what reveals a
    // missing document.
    if (changed_rows(db) != 1) return no_rows();
  }
  // The document itself holds `at`. Placed at index 1 among three siblings, it leaves the first at
  // 0 and sends the other two to 2 and 3.
  std::int64_t i = static_cast<std::int64_t>(at) + 1;
  for (const Sibling& sibling : after) {
    if (sibling.position != i) {
      if (Status done = set_position(db, sibling.id, i); !done) return done;
    }
    ++i;
  }

  // Under an unchanged parent the numbering above has already covered every sibling. Otherwise the
  // old parent may have a hole: 0, 2 becomes 0, 1.
  if (!same_parent) {
    auto left = read_children(db, *old_parent, id);
    if (!left) return left.take_error();
    if (Status done = renumber(db, *left); !done) return done;
  }
  return savepoint->commit();
}

}  // namespace tavlen::binder
