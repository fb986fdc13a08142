// Manuscript, chapter and document counts.
#include "stats/manuscript_counts.h"

#include <algorithm>
#include <optional>

#include "binder/root_folders.h"
#include "stats/counting_switches.h"
#include "stats/document_save.h"
#include "stats/recount.h"

namespace tavlen::stats {

using project::Database;
using tavlen::Json;
using tavlen::Result;
using tavlen::Status;

// Turns the stored counts into the figures shown for the manuscript, its chapters and its
// documents. The public readers first run the backfill, because a counting document without a row
// would otherwise be missing from the sums; read_draft_stats alone skips it. The manuscript's
// total is summed in SQL, while the chapter list loads the binder into memory and walks it there.
// The two differ in scope: the SQL sum leaves out the uncounted types, whereas a chapter's total
// adds every stored row below it.
void to_json(Json& json, const ChapterWords& chapter) {
  json = Json::object();
  json["id"] = chapter.id;
  json["name"] = chapter.name;
  json["words"] = chapter.words;
}

Result<TextCount> get_draft_stats(Database& db) {
  if (auto filled = backfill_missing_stats(db); !filled) return filled.take_error();
  return read_draft_stats(db);
}

Result<TextCount> read_draft_stats(Database& db) {
  // UNION, unlike UNION ALL, drops ids already found, so the recursion ends even on a loop of
  // parent links and no document is summed twice. The type filter sits outside the recursion:
  // folders and parts add nothing themselves, but the documents inside them are still reached.
  auto stmt = db.prepare(std::string("WITH RECURSIVE draft_tree(id) AS ("
                                     " SELECT id FROM documents WHERE system_role = 'draft'"
                                     " UNION SELECT d.id FROM documents d JOIN draft_tree t ON d.parent_id = t.id)"
                                     " SELECT COALESCE(SUM(s.word_count), 0), COALESCE(SUM(s.char_count), 0)"
                                     " FROM draft_tree t JOIN document_stats s ON s.doc_id = t.id"
                                     " JOIN documents d ON d.id = t.id WHERE d.doc_type NOT IN ") +
                         kUncountedTypes);
  if (!stmt) return stmt.take_error();
  auto row = stmt->step();
  if (!row) return row.take_error();
  // A SUM without GROUP BY gives one row even for an empty tree, and COALESCE makes its NULLs 0,
  // so this is only a fallback.
  if (!*row) return TextCount{};
  return TextCount{stmt->int_at(0), stmt->int_at(1)};
}

namespace {

struct BinderRow {
  std::string id;
  std::optional<std::string> parent_id;
  std::string name;
  std::string doc_type;
  std::int64_t position = 0;
};

}  // namespace

Result<std::vector<ChapterWords>> get_chapter_word_counts(Database& db) {
  if (auto filled = backfill_missing_stats(db); !filled) return filled.take_error();
  // Runs before the rows are read, so that the documents loaded below include the Draft folder the
  // walk starts from.
  auto roots = binder::seed_system_folders(db);
  if (!roots) return std::vector<ChapterWords>{};

  std::vector<BinderRow> docs;
  {
    auto stmt = db.prepare("SELECT id, parent_id, name, doc_type, position FROM documents");
    if (!stmt) return stmt.take_error();
    Status read = stmt->each_row([&] {
      docs.push_back(BinderRow{stmt->text_at(0), stmt->optional_text_at(1), stmt->text_at(2), stmt->text_at(3),
                               stmt->int_at(4)});
    });
    if (!read) return read.take_error();
  }
  // Holds only documents that have a row; one without adds 0 to its chapter.
  std::map<std::string, std::int64_t> stored;
  {
    auto stmt = db.prepare("SELECT doc_id, word_count FROM document_stats");
    if (!stmt) return stmt.take_error();
    Status read = stmt->each_row([&] { stored[stmt->text_at(0)] = stmt->int_at(1); });
    if (!read) return read.take_error();
  }

  // Children in binder order, by parent id; equal positions keep the order the rows came in.
  std::map<std::string, std::vector<const BinderRow*>> children;
  // The lists point into docs, so docs must not grow or be reordered from here on.
  for (const BinderRow& doc : docs) {
    if (doc.parent_id) children[*doc.parent_id].push_back(&doc);
  }
  for (auto& [parent, list] : children) {
    std::stable_sort(list.begin(), list.end(),
                     [](const BinderRow* a, const BinderRow* b) { return a->position < b->position; });
  }
  auto children_of = [&](const std::string& id) -> const std::vector<const BinderRow*>& {
    // The result is a reference, so the empty list has to outlive the call.
    static const std::vector<const BinderRow*> none;
    auto found = children.find(id);
    return found == children.end() ? none : found->second;
  };
  // A chapter's total over everything below it; `seen` stops a loop in the parent links.
  std::map<std::string, bool> seen;
  auto total = [&](const std::string& root) {
    std::int64_t words = 0;
    std::vector<std::string> pending{root};
    // Each chapter starts afresh; the set only guards against meeting a document twice within one
    // total.
    seen.clear();
    while (!pending.empty()) {
      std::string id = std::move(pending.back());
      pending.pop_back();
      if (seen[id]) continue;
      seen[id] = true;
      // Adds the root as well as its descendants: a chapter of 100 words with a scene of 250 and a
      // note of 40 that has a row gives 390.
      if (auto found = stored.find(id); found != stored.end()) words += found->second;
      for (const BinderRow* child : children_of(id)) pending.push_back(child->id);
    }
    return words;
  };

  std::vector<ChapterWords> chapters;
  // Depth first in binder order: the stack holds the next document on top.
  std::vector<const BinderRow*> stack;
  const auto& top = children_of(roots->draft_id);
  // Pushed in reverse because the stack is taken from its end: children A, B, C are stacked C, B,
  // A, so A comes out first.
  stack.assign(top.rbegin(), top.rend());
  std::map<std::string, bool> visited;
  while (!stack.empty()) {
    const BinderRow* doc = stack.back();
    stack.pop_back();
    // A folder that lies inside itself through its parent links would otherwise be opened without
    // end.
    if (visited[doc->id]) continue;
    visited[doc->id] = true;
    if (doc->doc_type == "folder" || doc->doc_type == "part") {
      const auto& inner = children_of(doc->id);
      stack.insert(stack.end(), inner.rbegin(), inner.rend());
    } else if (doc->doc_type == "chapter") {
      // The walk does not go below a chapter, so an inner chapter gets no entry of its own and
      // counts within the outer one. Documents of other types outside a chapter are passed over.
      chapters.push_back(ChapterWords{doc->id, doc->name, total(doc->id)});
    }
  }
  return chapters;
}

Result<std::map<std::string, TextCount>> get_document_word_counts(Database& db) {
  if (auto filled = backfill_missing_stats(db); !filled) return filled.take_error();
  auto footnotes = get_count_footnotes(db);
  if (!footnotes) return footnotes.take_error();
  // The body is selected only where no counts are stored, so large texts are not loaded for
  // documents that already have a row.
  auto stmt = db.prepare(
      "SELECT d.id, s.word_count, s.char_count, CASE WHEN s.doc_id IS NULL THEN d.content END\n"
      "FROM documents d LEFT JOIN document_stats s ON s.doc_id = d.id");
  if (!stmt) return stmt.take_error();
  std::map<std::string, TextCount> counts;
  Status read = stmt->each_row([&] {
    if (stmt->is_null(3)) {
      counts[stmt->text_at(0)] = TextCount{stmt->int_at(1), stmt->int_at(2)};
    } else {
      // Counted for this answer only and not stored, so these documents are counted again on each
      // call.
      DocumentCount count = count_tiptap_stats_and_pasted(stmt->text_at(3), *footnotes);
      counts[stmt->text_at(0)] = TextCount{count.words, count.chars};
    }
  });
  if (!read) return read.take_error();
  return counts;
}

}  // namespace tavlen::stats
