// Trash, restore, deletion and emptying of the Trash.
#include "binder/trash.h"

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "binder/internal/tree_steps.h"

namespace tavlen::binder {

using project::Database;
using tavlen::Result;
using tavlen::Status;
using binder::SystemFolderIds;

namespace {

constexpr std::uint32_t kMaxRestoreDepth = 1000;
constexpr int kTrashWalkBudget = 1000;

bool is_root_folder(const std::optional<std::string>& role, const std::string& type) {
  return role.has_value() || type == "system_folder";
}

// What a restore reads of one document.
struct TrashedRow {
  std::optional<std::string> parent;
  std::optional<std::string> original_parent;
  std::optional<std::int64_t> original_position;
  std::string doc_type;
  std::optional<std::string> role;
};

Result<TrashedRow> read_trashed_row(Database& db, std::string_view id) {
  auto stmt = db.prepare(
      "SELECT parent_id, original_parent_id, original_position, doc_type, system_role"
      " FROM documents WHERE id=?1");
  if (!stmt) return stmt.take_error();
  stmt->bind_text(1, id);
  auto row = stmt->step();
  if (!row) return row.take_error();
  if (!*row) return no_rows();
  TrashedRow out;
  out.parent = stmt->optional_text_at(0);
  out.original_parent = stmt->optional_text_at(1);
  if (!stmt->is_null(2)) out.original_position = stmt->int_at(2);
  out.doc_type = stmt->text_at(3);
  out.role = stmt->optional_text_at(4);
  return out;
}

// The root folder a document without a usable parent goes back to.
std::string home_folder(const std::string& doc_type, const SystemFolderIds& roots) {
  if (doc_type == "note") return roots.notes_id;
  if (doc_type == "imported") return roots.research_id;
  return roots.draft_id;
}

Status put_back(Database& db, std::string_view id, const std::optional<std::string>& parent,
                std::int64_t position) {
  auto stmt = db.prepare(
      "UPDATE documents SET parent_id=?1, position=?2, original_parent_id=NULL,"
      " original_position=NULL WHERE id=?3");
  if (!stmt) return stmt.take_error();
  stmt->bind_optional_text(1, parent).bind_int(2, position).bind_text(3, id);
  if (Status done = stmt->run(); !done) return done;
  if (changed_rows(db) != 1) return no_rows();
  return {};
}

// Back at the remembered position, or one after it when another child holds it; the children
// from there on move up by one.
Status put_back_at(Database& db, std::string_view id, const std::optional<std::string>& parent,
                   std::int64_t remembered) {
  std::int64_t position = remembered;
  {
    auto taken = db.prepare(
        "SELECT EXISTS(SELECT 1 FROM documents WHERE parent_id IS ?1 AND position=?2 AND id<>?3)");
    if (!taken) return taken.take_error();
    taken->bind_optional_text(1, parent).bind_int(2, remembered).bind_text(3, id);
    auto row = taken->step();
    if (!row) return row.take_error();
    if (*row && taken->int_at(0) != 0) ++position;
  }
  auto shift = db.prepare(
      "UPDATE documents SET position = position + 1 WHERE parent_id IS ?1 AND position>=?2 AND id<>?3");
  if (!shift) return shift.take_error();
  shift->bind_optional_text(1, parent).bind_int(2, position).bind_text(3, id);
  if (Status done = shift->run(); !done) return done;
  return put_back(db, id, parent, position);
}

Status put_at_end(Database& db, std::string_view id, const std::optional<std::string>& parent) {
  auto position = next_position_under(db, parent);
  if (!position) return position.take_error();
  return put_back(db, id, parent, *position);
}

Status restore_cascading(Database& db, std::string_view id, const SystemFolderIds& roots,
                         std::uint32_t depth);

// A document just put back under `parent` is still in the Trash while that parent is: the parent
// comes back as well.
Status bring_back_parent(Database& db, const std::string& parent, const SystemFolderIds& roots,
                         std::uint32_t depth) {
  auto in_trash = is_within_trash(db, parent, roots.trash_id);
  if (!in_trash) return in_trash.take_error();
  if (*in_trash) return restore_cascading(db, parent, roots, depth + 1);
  return {};
}

Status put_back_home(Database& db, std::string_view id, const std::string& doc_type,
                     const SystemFolderIds& roots, std::uint32_t depth) {
  const std::string home = home_folder(doc_type, roots);
  if (Status done = put_at_end(db, id, home); !done) return done;
  return bring_back_parent(db, home, roots, depth);
}

Status restore_cascading(Database& db, std::string_view id, const SystemFolderIds& roots,
                         std::uint32_t depth) {
  if (depth > kMaxRestoreDepth) {
    return refusal("The folders above this document in the Trash are nested too deeply to restore");
  }
  auto row = read_trashed_row(db, id);
  if (!row) return row.take_error();

  // A root folder that an older version let into the Trash goes back to the top level.
  if (is_root_folder(row->role, row->doc_type)) {
    if (row->original_position) return put_back_at(db, id, std::nullopt, *row->original_position);
    return put_at_end(db, id, std::nullopt);
  }

  if (!row->original_parent) {
    // Not trashed itself: it lies in a trashed folder, which comes back with it, or directly in
    // the Trash with no origin to return to.
    if (!row->parent) return refusal("This document is not in the Trash");
    if (*row->parent == roots.trash_id) return put_back_home(db, id, row->doc_type, roots, depth);
    auto in_trash = is_within_trash(db, *row->parent, roots.trash_id);
    if (!in_trash) return in_trash.take_error();
    if (!*in_trash) return refusal("This document is not in the Trash");
    return restore_cascading(db, *row->parent, roots, depth + 1);
  }

  // The remembered parent is no place to return to when it no longer exists, when it is the
  // Trash itself, or when it now lies inside the document's own subtree (the document would
  // become its own ancestor).
  const std::string& parent = *row->original_parent;
  auto exists = document_exists(db, parent);
  if (!exists) return exists.take_error();
  bool usable = *exists && parent != roots.trash_id;
  if (usable) {
    auto inside = is_self_or_ancestor(db, id, parent);
    if (!inside) return inside.take_error();
    usable = !*inside;
  }
  if (!usable) return put_back_home(db, id, row->doc_type, roots, depth);

  if (Status done = put_back_at(db, id, parent, row->original_position.value_or(0)); !done) return done;
  return bring_back_parent(db, parent, roots, depth);
}

struct Child {
  std::string id;
  std::optional<std::string> role;
  std::string doc_type;
};

Result<std::vector<Child>> read_children(Database& db, std::string_view parent) {
  auto stmt = db.prepare("SELECT id, system_role, doc_type FROM documents WHERE parent_id=?1");
  if (!stmt) return stmt.take_error();
  stmt->bind_text(1, parent);
  std::vector<Child> children;
  Status read = stmt->each_row(
      [&] { children.push_back(Child{stmt->text_at(0), stmt->optional_text_at(1), stmt->text_at(2)}); });
  if (!read) return read.take_error();
  return children;
}

constexpr const char* kRootFoldersNotDeleted =
    "The Draft, Research, Notes and Trash folders can't be deleted";

// Children first, then what the services delete with the document (its timeline events), then its
// row (the schema's cascades take its snapshots, comments, field values and target). The walk
// keeps the folders it is inside on a list of its own rather than the call stack, so that a binder
// nested thousands deep is deleted like a flat one.
Status delete_subtree(Database& db, const project::Services& services, const std::string& id) {
  struct Level {
    std::string id;
    std::vector<Child> children;
    std::size_t next = 0;
  };
  auto delete_one = [&](const std::string& doc) -> Status {
    if (services.documents_deleted) {
      if (Status done = services.documents_deleted(db, {doc}); !done) return done;
    }
    auto row = db.prepare("DELETE FROM documents WHERE id=?1");
    if (!row) return row.take_error();
    row->bind_text(1, doc);
    return row->run();
  };
  std::unordered_set<std::string> met{id};  // a loop in the parent links (which the open repairs) is walked once
  std::vector<Level> levels;
  auto enter = [&](const std::string& doc) -> Status {
    auto children = read_children(db, doc);
    if (!children) return children.take_error();
    levels.push_back(Level{doc, std::move(*children)});
    return {};
  };
  if (Status entered = enter(id); !entered) return entered;
  while (!levels.empty()) {
    Level& level = levels.back();
    if (level.next == level.children.size()) {
      if (Status done = delete_one(level.id); !done) return done;
      levels.pop_back();
      continue;
    }
    const Child& child = level.children[level.next++];
    if (is_root_folder(child.role, child.doc_type)) return refusal(kRootFoldersNotDeleted);
    if (!met.insert(child.id).second) continue;
    if (Status entered = enter(child.id); !entered) return entered;
  }
  return {};
}

}  // namespace

Status trash_document(Database& db, std::string_view id, std::string_view trash_id) {
  std::optional<std::string> parent;
  std::int64_t position = 0;
  {
    auto stmt = db.prepare("SELECT parent_id, position, system_role, doc_type FROM documents WHERE id=?1");
    if (!stmt) return stmt.take_error();
    stmt->bind_text(1, id);
    auto row = stmt->step();
    if (!row) return row.take_error();
    if (!*row) return no_rows();
    if (is_root_folder(stmt->optional_text_at(2), stmt->text_at(3))) {
      return refusal("The Draft, Research, Notes and Trash folders can't be moved to the Trash");
    }
    parent = stmt->optional_text_at(0);
    position = stmt->int_at(1);
  }
  // A document that holds the Trash in its subtree would become its own ancestor.
  auto holds_trash = is_self_or_ancestor(db, id, trash_id);
  if (!holds_trash) return holds_trash.take_error();
  if (*holds_trash) return refusal(kIntoOwnDescendant);

  auto update = db.prepare(
      "UPDATE documents SET parent_id=?1, original_parent_id=?2, original_position=?3 WHERE id=?4");
  if (!update) return update.take_error();
  update->bind_text(1, trash_id).bind_optional_text(2, parent).bind_int(3, position).bind_text(4, id);
  return update->run();
}

Result<bool> is_within_trash(Database& db, std::string_view id, std::string_view trash_id) {
  std::string current(id);
  int budget = kTrashWalkBudget;
  for (;;) {
    if (current == trash_id) return true;
    auto parent = read_parent(db, current);
    if (!parent) return parent.take_error();
    if (!*parent) return false;
    current = std::move(**parent);
    if (--budget == 0) return false;
  }
}

Status restore_document(Database& db, std::string_view id, const SystemFolderIds& roots) {
  auto in_trash = is_within_trash(db, id, roots.trash_id);
  if (!in_trash) return in_trash.take_error();
  if (!*in_trash || id == roots.trash_id) return refusal("This document is not in the Trash");
  auto savepoint = Savepoint::begin(db);
  if (!savepoint) return savepoint.take_error();
  if (Status done = restore_cascading(db, id, roots, 0); !done) return done;
  return savepoint->commit();
}

Status delete_document_recursive(Database& db, const project::Services& services, std::string_view id) {
  {
    auto stmt = db.prepare("SELECT system_role, doc_type FROM documents WHERE id=?1");
    if (!stmt) return stmt.take_error();
    stmt->bind_text(1, id);
    auto row = stmt->step();
    if (!row) return row.take_error();
    if (!*row) return {};
    if (is_root_folder(stmt->optional_text_at(0), stmt->text_at(1))) return refusal(kRootFoldersNotDeleted);
  }

  auto savepoint = Savepoint::begin(db);
  if (!savepoint) return savepoint.take_error();
  if (Status done = delete_subtree(db, services, std::string(id)); !done) return done;
  return savepoint->commit();
}

Status empty_trash(Database& db, const project::Services& services, std::string_view trash_id) {
  auto savepoint = Savepoint::begin(db);
  if (!savepoint) return savepoint.take_error();
  auto children = read_children(db, trash_id);
  if (!children) return children.take_error();
  for (const Child& child : *children) {
    if (is_root_folder(child.role, child.doc_type)) return refusal(kRootFoldersNotDeleted);
    if (Status done = delete_subtree(db, services, child.id); !done) return done;
  }
  return savepoint->commit();
}

}  // namespace tavlen::binder
