// Duplicating subtrees: the choice of roots, the depth-first copy of each subtree, the copy of
// rows inside SQLite over fixed column lists, and the renewal of comment anchors.
#include "binder/duplicate.h"

#include <unordered_set>

#include "binder/internal/tree_steps.h"
#include "common/clock.h"
#include "common/ids.h"
#include "common/json_read.h"

namespace tavlen::binder {

using project::Database;
using tavlen::Json;
using tavlen::Result;
using tavlen::Status;

namespace duplicate {

// copy_rows builds both its column list and its SELECT list from this, so a column named here
// travels as it stands unless overridden. pov_entry_id is carried this way although the Document
// record has no field for it.
const CopiedTable kDocuments{
    "documents",
    "id",
    {"id", "parent_id", "name", "content", "doc_type", "position", "created_at", "updated_at",
     "synopsis", "notes", "label_id", "status_id", "system_role", "original_parent_id",
     "original_position", "title_image_path", "show_heading", "file_path", "file_type", "mime_type",
     "source_url", "folder_color", "linked_entry_ids", "recovery_note", "excluded_from_compile",
     "is_book", "chapter_kind", "pov_entry_id"}};
// Keyed by the comment's own id, unlike the three tables below: each comment needs its own new id
// and anchor, so comments are copied one row at a time rather than by document.
const CopiedTable kComments{
    "comments",
    "id",
    {"id", "document_id", "anchor_id", "content", "author", "created_at", "is_resolved"}};
// The key is also the column that copy_one overrides, so one statement copies all of a document's
// rows and hands them to the new document.
const CopiedTable kCustomFieldValues{
    "document_custom_field_values", "document_id", {"document_id", "field_def_id", "value"}};
const CopiedTable kDocumentStats{"document_stats", "doc_id", {"doc_id", "word_count", "char_count"}};
const CopiedTable kDocumentTargets{"document_targets", "doc_id", {"doc_id", "words"}};

namespace {

std::string quoted(const char* name) { return std::string("\"") + name + "\""; }

// The string branch takes whatever the first three leave. A further alternative in SqlValue needs
// a branch before it, or std::get throws.
void bind_value(project::Statement& stmt, int index, const SqlValue& value) {
  if (std::holds_alternative<std::nullptr_t>(value)) {
    stmt.bind_null(index);
  } else if (auto* number = std::get_if<std::int64_t>(&value)) {
    stmt.bind_int(index, *number);
  } else if (auto* real = std::get_if<double>(&value)) {
    stmt.bind_real(index, *real);
  } else {
    stmt.bind_text(index, std::get<std::string>(value));
  }
}

// An absent text becomes nullptr, which bind_value writes as NULL; this is how a copy at the top
// level gets its empty parent_id.
SqlValue optional_text(const std::optional<std::string>& text) {
  if (text) return *text;
  return nullptr;
}

// The content with its comment anchors renewed; content that is not JSON (empty, or the HTML of
// an older project) stays as it is. A body nested past the reading limit is refused: neither the
// editor nor the copy could walk it.
Result<std::string> renew_content(const std::string& content, AnchorMap& anchors) {
  auto parsed = tavlen::parse_json_text(content);
  if (!parsed) {
    // The depth failure is told from other parse failures by its sentence alone. All others fall
    // through to the unchanged content, with no anchor recorded in the map.
    if (parsed.error() == tavlen::too_deep_sentence()) {
      return tavlen::err("The document's text nests more than " + std::to_string(tavlen::kMaxJsonDepth) +
                 " levels deep and cannot be copied.");
    }
    return content;
  }
  remap_comment_anchors(*parsed, anchors);
  // Compact output. The replace handler puts U+FFFD in place of invalid UTF-8, where the default
  // handler would throw.
  return parsed->dump(-1, ' ', false, Json::error_handler_t::replace);
}

struct CommentRow {
  std::string id;
  std::string anchor;
};

// Gathers the rows before copy_one inserts its first one, so that the table is not read and
// written at the same time.
Result<std::vector<CommentRow>> read_comments(Database& db, std::string_view document_id) {
  auto stmt = db.prepare("SELECT id, anchor_id FROM comments WHERE document_id = ?1");
  if (!stmt) return stmt.take_error();
  stmt->bind_text(1, document_id);
  std::vector<CommentRow> comments;
  Status read = stmt->each_row([&] { comments.push_back(CommentRow{stmt->text_at(0), stmt->text_at(1)}); });
  if (!read) return read.take_error();
  return comments;
}

struct ChildRow {
  std::string id;
  std::int64_t position = 0;
};

Result<std::vector<ChildRow>> read_children(Database& db, std::string_view parent_id) {
  auto stmt = db.prepare("SELECT id, position FROM documents WHERE parent_id = ?1 ORDER BY position");
  if (!stmt) return stmt.take_error();
  stmt->bind_text(1, parent_id);
  std::vector<ChildRow> children;
  Status read = stmt->each_row([&] { children.push_back(ChildRow{stmt->text_at(0), stmt->int_at(1)}); });
  if (!read) return read.take_error();
  return children;
}

}  // namespace

// For kDocumentStats with doc_id overridden the statement is: INSERT INTO document_stats
// ("doc_id","word_count","char_count") SELECT ?1,"word_count","char_count" FROM document_stats
// WHERE "doc_id" = ?2. Finding no row is a success that answers 0; the caller decides whether that
// matters.
Result<std::int64_t> copy_rows(Database& db, const CopiedTable& table, std::string_view key_value,
                               const Overrides& overrides) {
  // Points into the caller's overrides, which must stay unchanged until the values are bound
  // below.
  std::vector<const SqlValue*> params;
  std::string columns, expressions;
  for (const char* column : table.columns) {
    if (!columns.empty()) {
      columns += ",";
      expressions += ",";
    }
    columns += quoted(column);
    const SqlValue* value = nullptr;
    for (const auto& [name, override_value] : overrides) {
      // Compares the text, since name is a string_view. The first override for a column wins, and
      // one that names no listed column has no effect.
      if (name == column) {
        value = &override_value;
        break;
      }
    }
    if (value) {
      // Pushed before the placeholder is written, so that the new size is the parameter's number;
      // SQLite counts from 1.
      params.push_back(value);
      expressions += "?" + std::to_string(params.size());
    } else {
      expressions += quoted(column);
    }
  }
  const int key_index = static_cast<int>(params.size()) + 1;
  std::string sql = std::string("INSERT INTO ") + table.name + " (" + columns + ") SELECT " + expressions +
                    " FROM " + table.name + " WHERE " + quoted(table.key) + " = ?" + std::to_string(key_index);
  auto stmt = db.prepare(sql);
  if (!stmt) return stmt.take_error();
  for (std::size_t i = 0; i < params.size(); ++i) bind_value(*stmt, static_cast<int>(i) + 1, *params[i]);
  stmt->bind_text(key_index, key_value);
  if (Status done = stmt->run(); !done) return done.take_error();
  // Must directly follow the run: the count belongs to the last statement on the connection.
  return static_cast<std::int64_t>(changed_rows(db));
}

namespace {

// Copies one document with its comments, field values, counts and target, without its children.
Result<std::string> copy_one(Database& db, std::string_view source_id, const std::optional<std::string>& new_parent,
                             std::int64_t new_position, const std::optional<std::string>& new_name,
                             const std::string& time) {
  const std::string new_id = tavlen::new_uuid();
  std::string content;
  {
    // The content is the one column brought out of SQLite, because its anchors have to be
    // rewritten; the other columns are copied in place.
    auto stmt = db.prepare("SELECT content FROM documents WHERE id = ?1");
    if (!stmt) return stmt.take_error();
    stmt->bind_text(1, source_id);
    auto row = stmt->step();
    if (!row) return row.take_error();
    if (!*row) return no_rows();
    content = stmt->text_at(0);
  }
  // Shared by the body and the comments of this one document. The body fills it first, then the
  // comment loop looks up the same anchors, which keeps each copied comment tied to its copied
  // mark.
  AnchorMap anchors;
  auto renewed = renew_content(content, anchors);
  if (!renewed) return renewed.take_error();
  content = std::move(*renewed);

  // Columns not named here keep the source's values. The role is cleared because
  // seed_system_folders finds the root folders by it, and a copy must not pass for one. The
  // original place and the recovery note belong to the source's history.
  Overrides row_overrides = {
      {"id", new_id},
      {"parent_id", optional_text(new_parent)},
      {"position", new_position},
      {"content", content},
      {"created_at", time},
      {"updated_at", time},
      {"system_role", nullptr},
      {"original_parent_id", nullptr},
      {"original_position", nullptr},
      {"recovery_note", nullptr},
  };
  if (new_name) row_overrides.emplace_back("name", *new_name);
  auto copied = copy_rows(db, kDocuments, source_id, row_overrides);
  if (!copied) return copied.take_error();
  // Without exactly one new row, the comments and children copied next would refer to a document
  // that does not exist.
  if (*copied != 1) return no_rows();

  auto comments = read_comments(db, source_id);
  if (!comments) return comments.take_error();
  for (const CommentRow& comment : *comments) {
    std::string anchor = "global";
    if (comment.anchor != "global") {
      // An anchor seen in the text gets the new one already chosen for it. One without a mark
      // there gets a fresh anchor, and further comments on that old anchor share it.
      auto [entry, added] = anchors.try_emplace(comment.anchor);
      if (added) entry->second = tavlen::new_uuid();
      anchor = entry->second;
    }
    auto done = copy_rows(db, kComments, comment.id,
                          {{"id", tavlen::new_uuid()}, {"document_id", new_id}, {"anchor_id", anchor}});
    if (!done) return done.take_error();
  }

  // The row counts are not checked: a document may have no field values, counts or target.
  for (const CopiedTable* table : {&kCustomFieldValues, &kDocumentStats, &kDocumentTargets}) {
    auto done = copy_rows(db, *table, source_id, {{table->key, new_id}});
    if (!done) return done.take_error();
  }

  return new_id;
}

}  // namespace

// Copies a parent before its children, since they need its new id. For A with children B and C,
// and D under B, the list goes from C,B to C,D after B is taken, so the order of copying is A, B,
// D, C.
Result<std::string> copy_tree(Database& db, std::string_view source_id, const std::optional<std::string>& new_parent,
                              std::int64_t new_position, const std::optional<std::string>& new_name,
                              const std::string& time) {
  auto root = copy_one(db, source_id, new_parent, new_position, new_name, time);
  if (!root) return root.take_error();
  // The documents still to copy, each with the copy of its parent, kept on a list of our own
  // rather than the call stack, so that a binder nested thousands deep is copied like a flat one.
  // The last entry is copied next; children go on in reverse so that they come off in order.
  struct Pending {
    std::string source;
    std::string new_parent;
    // Kept from the source: the children stand alone under the new parent, so their old order
    // needs no shifting.
    std::int64_t position;
  };
  std::vector<Pending> pending;
  // A document met twice (a loop in the parent links, which the open of a book repairs) is copied once.
  std::unordered_set<std::string> met{std::string(source_id)};
  auto queue_children = [&](std::string_view source, const std::string& copy) -> Status {
    auto children = read_children(db, source);
    if (!children) return children.take_error();
    for (auto child = children->rbegin(); child != children->rend(); ++child) {
      // The set starts with the source itself, so a link leading back to the root is dropped here
      // as well.
      if (!met.insert(child->id).second) continue;
      pending.push_back(Pending{std::move(child->id), copy, child->position});
    }
    return {};
  };
  if (Status queued = queue_children(source_id, *root); !queued) return queued.take_error();
  while (!pending.empty()) {
    Pending next = std::move(pending.back());
    pending.pop_back();
    auto copied = copy_one(db, next.source, next.new_parent, next.position, std::nullopt, time);
    if (!copied) return copied.take_error();
    if (Status queued = queue_children(next.source, *copied); !queued) return queued.take_error();
  }
  return root;
}

}  // namespace duplicate

// Calls itself for each level of nesting, so the depth of the value must be bounded beforehand;
// renew_content relies on the parser's limit for that.
void remap_comment_anchors(Json& value, AnchorMap& anchors) {
  if (value.is_array()) {
    for (Json& element : value) remap_comment_anchors(element, anchors);
    return;
  }
  if (!value.is_object()) return;
  auto marks = value.find("marks");
  if (marks != value.end() && marks->is_array()) {
    for (Json& mark : *marks) {
      if (!mark.is_object()) continue;
      auto type = mark.find("type");
      if (type == mark.end() || !type->is_string() || type->get_ref<const std::string&>() != "comment") continue;
      auto attrs = mark.find("attrs");
      if (attrs == mark.end() || !attrs->is_object()) continue;
      auto anchor = attrs->find("commentId");
      if (anchor == attrs->end() || !anchor->is_string()) continue;
      const std::string old_anchor = anchor->get<std::string>();
      if (old_anchor == "global") continue;
      auto [entry, added] = anchors.try_emplace(old_anchor);
      if (added) entry->second = tavlen::new_uuid();
      *anchor = entry->second;
    }
  }
  // This also enters the marks just handled. They are not renewed twice, because a mark is
  // rewritten only as an element of a "marks" array, and each such array is handled once, at the
  // object that holds it.
  for (Json& member : value) remap_comment_anchors(member, anchors);
}

namespace {

// Walks up from the id: skipped (answers false) when an ancestor is itself one of the chosen ids,
// kept when the walk reaches the top.
Result<bool> is_subtree_root(Database& db, const std::string& id,
                             const std::unordered_set<std::string>& chosen) {
  std::unordered_set<std::string> seen{id};
  std::string current = id;
  for (;;) {
    auto parent = read_parent(db, current);
    if (!parent) return parent.take_error();
    if (!*parent) return true;
    if (chosen.count(**parent)) return false;
    // Without this check, a loop above the document that holds none of the chosen ids would keep
    // the walk going forever.
    if (!seen.insert(**parent).second) return refusal(kParentLoop);
    current = std::move(**parent);
  }
}

}  // namespace

Result<std::vector<std::string>> duplicate_documents(Database& db, const std::vector<std::string>& ids) {
  // Opened before the first read, so that every early return below rolls back through the
  // savepoint's destructor.
  auto savepoint = Savepoint::begin(db);
  if (!savepoint) return savepoint.take_error();

  const std::unordered_set<std::string> chosen(ids.begin(), ids.end());
  std::vector<std::string> roots;
  // Goes over the list rather than the set, which keeps the caller's order and lets a repeated id
  // be copied again.
  for (const std::string& id : ids) {
    auto keep = is_subtree_root(db, id, chosen);
    if (!keep) return keep.take_error();
    if (*keep) roots.push_back(id);
  }

  const std::string time = tavlen::now_rfc3339();
  std::vector<std::string> new_ids;
  for (const std::string& root : roots) {
    std::optional<std::string> parent;
    std::int64_t position = 0;
    std::string name;
    {
      // Read anew for each root, because an earlier round may have moved it. With siblings A at 0
      // and B at 1 both chosen, A's round moves B to 2 and puts A's copy at 1; B is then read at 2
      // and its copy goes to 3.
      auto stmt = db.prepare("SELECT parent_id, position, name, system_role FROM documents WHERE id = ?1");
      if (!stmt) return stmt.take_error();
      stmt->bind_text(1, root);
      auto row = stmt->step();
      if (!row) return row.take_error();
      if (!*row) return no_rows();
      // Leaves before the shift, so no gap opens among the siblings, and the answer holds no id
      // for this entry.
      if (!stmt->is_null(3)) continue;  // a root folder is never copied
      parent = stmt->optional_text_at(0);
      position = stmt->int_at(1);
      name = stmt->text_at(2);
    }
    if (parent) {
      // Strictly greater, so the source keeps its place and position + 1 becomes free for the
      // copy.
      auto shift = db.prepare("UPDATE documents SET position = position + 1 WHERE parent_id = ?1 AND position > ?2");
      if (!shift) return shift.take_error();
      shift->bind_text(1, *parent).bind_int(2, position);
      if (Status done = shift->run(); !done) return done.take_error();
    }
    auto copied = binder::duplicate::copy_tree(db, root, parent, position + 1, name + " (copy)", time);
    if (!copied) return copied.take_error();
    new_ids.push_back(std::move(*copied));
  }
  // The new ids are answered only once the commit has succeeded; before that they may still be
  // rolled back.
  if (Status committed = savepoint->commit(); !committed) return committed.take_error();
  return new_ids;
}

}  // namespace tavlen::binder
