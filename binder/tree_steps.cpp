// The binder's shared error forms, savepoint and parent-link reads.
#include "binder/internal/tree_steps.h"

#include <limits>
#include <unordered_set>

namespace tavlen::binder {

using project::Database;
using tavlen::err;
using tavlen::Error;
using tavlen::Result;
using tavlen::Status;

// These are the small steps that the binder's tree operations are built from: error values with
// fixed wording, a savepoint that undoes itself unless committed, and single-row reads of the
// documents table. A failed query is passed up as an error, and a caller that returns early on one
// lets the Savepoint's destructor roll its work back. The parent walk and the next-position query
// both treat a missing parent as the top level.
Error no_rows() { return err(kNoRows); }

Error positions_run_out() {
  return err("The positions in this folder have run out; move its documents to renumber them.");
}

Error refusal(std::string_view sentence) {
  return err("Invalid parameter name: " + std::string(sentence));
}

// The name is the same each time. SQLite lets savepoints of one name nest and ends the innermost,
// so nested ones must end in reverse order of their start.
Result<Savepoint> Savepoint::begin(Database& db) {
  if (Status started = db.exec("SAVEPOINT binder_step"); !started) return started.take_error();
  return Savepoint(&db);
}

// Works once; a second call gets an error. db_ is cleared only after the release succeeds, because
// roll_back needs it when the release fails.
Status Savepoint::commit() {
  Database* db = db_;
  if (!db) return err("The savepoint has already ended.");
  Status released = db->exec("RELEASE binder_step");
  if (!released) {
    roll_back();
    return released;
  }
  db_ = nullptr;
  return {};
}

void Savepoint::roll_back() {
  if (!db_) return;
  // ROLLBACK TO undoes the changes but leaves the savepoint open, so the RELEASE must follow to
  // end it.
  db_->exec("ROLLBACK TO binder_step");
  db_->exec("RELEASE binder_step");
  db_ = nullptr;
}

Savepoint::~Savepoint() { roll_back(); }

// An unknown id is an error, while an empty optional means the document exists at the top level.
Result<std::optional<std::string>> read_parent(Database& db, std::string_view id) {
  auto stmt = db.prepare("SELECT parent_id FROM documents WHERE id=?1");
  if (!stmt) return stmt.take_error();
  stmt->bind_text(1, id);
  auto row = stmt->step();
  if (!row) return row.take_error();
  if (!*row) return no_rows();
  return stmt->optional_text_at(0);
}

Result<std::string> read_doc_type(Database& db, std::string_view id) {
  auto stmt = db.prepare("SELECT doc_type FROM documents WHERE id=?1");
  if (!stmt) return stmt.take_error();
  stmt->bind_text(1, id);
  auto row = stmt->step();
  if (!row) return row.take_error();
  if (!*row) return no_rows();
  return stmt->text_at(0);
}

// EXISTS yields a row either way, so an unknown id answers false here instead of the error that
// read_parent gives.
Result<bool> document_exists(Database& db, std::string_view id) {
  auto stmt = db.prepare("SELECT EXISTS(SELECT 1 FROM documents WHERE id=?1)");
  if (!stmt) return stmt.take_error();
  stmt->bind_text(1, id);
  auto row = stmt->step();
  if (!row) return row.take_error();
  return *row && stmt->int_at(0) != 0;
}

// Walks up from `id`, which counts as its own ancestor. With s in c in f, asking whether f is
// above s visits s, c and f and answers true. A parent that names no row ends the walk with an
// error.
Result<bool> is_self_or_ancestor(Database& db, std::string_view ancestor, std::string_view id) {
  std::unordered_set<std::string> seen;
  std::optional<std::string> current{std::string(id)};
  while (current) {
    if (*current == ancestor) return true;
    // Meeting an id twice means the parent links form a loop, which would otherwise keep this walk
    // going forever.
    if (!seen.insert(*current).second) return refusal(kParentLoop);
    auto parent = read_parent(db, *current);
    if (!parent) return parent.take_error();
    current = std::move(*parent);
  }
  return false;
}

Result<std::int32_t> next_position_under(Database& db, const std::optional<std::string>& parent) {
  // IS also matches a NULL parent, which = would not, so the top level is numbered by the same
  // query. MAX over no children gives one row holding NULL, hence the 0 below.
  auto stmt = db.prepare("SELECT MAX(position) FROM documents WHERE parent_id IS ?1");
  if (!stmt) return stmt.take_error();
  stmt->bind_optional_text(1, parent);
  auto row = stmt->step();
  if (!row) return row.take_error();
  if (!*row || stmt->is_null(0)) return 0;
  std::int64_t last = stmt->int_at(0);
  // Checked in 64 bits before adding one, so that the result still fits the 32-bit position.
  if (last >= std::numeric_limits<std::int32_t>::max()) return positions_run_out();
  return static_cast<std::int32_t>(last + 1);
}

// Call it straight after the statement it asks about, as put_back does to turn an UPDATE that
// matched nothing into no_rows.
int changed_rows(Database& db) { return static_cast<int>(db.changes()); }

}  // namespace tavlen::binder
