// The save path of document content and the shared reads and writes of a body.
#include "document_save.h"

#include <optional>

#include "counting_switches.h"
#include "manuscript_counts.h"
#include "pasted_text.h"
#include "sql_steps.h"
#include "word_counter.h"

namespace stats {

using tavlen::Database;
using tavlen::Json;
using tavlen::Result;
using tavlen::Status;

void to_json(Json& json, const SaveResult& result) {
  json = Json::object();
  json["words"] = result.words;
  json["chars"] = result.chars;
  json["wordsDelta"] = result.words_delta;
  json["charsDelta"] = result.chars_delta;
  json["today"] = result.today;
  json["todayActivity"] = result.today_activity;
  json["draftWords"] = result.draft_words;
  json["draftChars"] = result.draft_chars;
}

namespace {

constexpr const char* kNoSuchDocument = "This document no longer exists, so its changes could not be saved.";

// The stored body of a document: the text, none when the document does not exist, or the
// database's error.
Result<std::optional<std::string>> stored_body(Database& db, std::string_view id) {
  auto stmt = sql::prepare(db, "SELECT content FROM documents WHERE id = ?1", {id});
  if (!stmt) return stmt.take_error();
  auto row = stmt->step();
  if (!row) return row.take_error();
  if (!*row) return std::optional<std::string>();
  return std::optional<std::string>(stmt->text_at(0));
}

// Every save leaves the row holding the new counts; a row that already holds them is not
// rewritten, which spares the file a write.
Status write_counts(Database& db, std::string_view id, const DocumentCount& count) {
  return sql::run(db,
                  "INSERT INTO document_stats (doc_id, word_count, char_count) VALUES (?1, ?2, ?3)"
                  " ON CONFLICT(doc_id) DO UPDATE SET word_count = excluded.word_count,"
                  " char_count = excluded.char_count"
                  " WHERE word_count IS NOT excluded.word_count OR char_count IS NOT excluded.char_count",
                  {id, count.words, count.chars});
}

// Whether a save of the document is writing: it lies in the Draft tree and its type counts.
Result<bool> counts_toward_manuscript(Database& db, std::string_view id) {
  auto in_draft = sql::first_int(db,
                                 "WITH RECURSIVE draft_tree(id) AS ("
                                 " SELECT id FROM documents WHERE system_role = 'draft'"
                                 " UNION SELECT d.id FROM documents d JOIN draft_tree t ON d.parent_id = t.id)"
                                 " SELECT EXISTS(SELECT 1 FROM draft_tree WHERE id = ?1)",
                                 {id});
  if (!in_draft) return in_draft.take_error();
  if (in_draft->value_or(0) == 0) return false;
  auto stmt = sql::prepare(db,
                           std::string("SELECT doc_type NOT IN ") + kUncountedTypes + " FROM documents WHERE id = ?1",
                           {id});
  if (!stmt) return stmt.take_error();
  auto row = stmt->step();
  if (!row) return row.take_error();
  return *row && stmt->int_at(0) != 0;
}

}  // namespace

Status update_document_content(Database& db, std::string_view id, std::string_view content) {
  const std::string stored = pasted_text::to_stored(content);
  const std::string now = tavlen::now_rfc3339();
  // Matches no row when the body is unchanged, so an unchanged save keeps its updated_at.
  return sql::run(db, "UPDATE documents SET content = ?1, updated_at = ?2 WHERE id = ?3 AND content IS NOT ?1",
                  {stored, now, id});
}

Result<std::string> get_document_content(Database& db, std::string_view id) {
  auto body = stored_body(db, id);
  if (!body) return body.take_error();
  if (!*body) return tavlen::err("Query returned no rows");
  return pasted_text::to_editor(**body);
}

Result<SaveResult> save_document(Database& db, std::string_view id, std::string_view content,
                                 tavlen::SystemTime now) {
  // An unreadable old body counts as empty, so the whole new body is the change.
  std::string old_body;
  if (auto body = stored_body(db, id)) {
    if (!*body) return tavlen::err(kNoSuchDocument);
    old_body = std::move(**body);
  }
  // The text commits on its own first: a failure of the counting must never cost it.
  if (Status stored = update_document_content(db, id, content); !stored) return stored.take_error();

  // The counts, the day's step and the reads of the answer share one transaction: one commit in
  // place of one per statement. A failure rolls them back together; the next save repairs them.
  auto transaction = tavlen::Transaction::begin(db);
  if (!transaction) return transaction.take_error();
  auto footnotes = get_count_footnotes(db);
  if (!footnotes) return footnotes.take_error();
  const DocumentCount before = count_tiptap_stats_and_pasted(old_body, *footnotes);
  const DocumentCount after = count_tiptap_stats_and_pasted(content, *footnotes);
  if (Status written = write_counts(db, id, after); !written) return written.take_error();

  auto counts = counts_toward_manuscript(db, id);
  if (!counts) return counts.take_error();
  DayChange change{*counts, before.words, after.words, before.pasted_words, after.pasted_words};
  if (Status stepped = apply_day_step(db, now, id, change); !stepped) return stepped.take_error();

  SaveResult result;
  result.words = after.words;
  result.chars = after.chars;
  result.words_delta = after.words - before.words;
  result.chars_delta = after.chars - before.chars;
  result.today = day_key(now);
  auto draft = get_draft_stats(db);
  if (!draft) return draft.take_error();
  result.draft_words = draft->words;
  result.draft_chars = draft->chars;
  result.today_activity = activity_for(db, result.today);
  if (Status committed = transaction->commit(); !committed) return committed.take_error();
  return result;
}

Status replace_document_text(Database& db, std::string_view id, std::string_view content, tavlen::SystemTime now) {
  std::string old_body;
  if (auto body = stored_body(db, id)) {
    if (!*body) return tavlen::err("This document no longer exists, so it could not be restored.");
    old_body = std::move(**body);
  }
  if (Status stored = update_document_content(db, id, content); !stored) return stored;
  auto footnotes = get_count_footnotes(db);
  if (!footnotes) return footnotes.take_error();
  const DocumentCount before = count_tiptap_stats_and_pasted(old_body, *footnotes);
  const DocumentCount after = count_tiptap_stats_and_pasted(content, *footnotes);
  if (Status written = write_counts(db, id, after); !written) return written;
  // Today's activity is not reckoned again: it keeps its value, and the moved baseline keeps
  // the restore out of the next reckoning too.
  return shift_baseline(db, day_key(now), id, after.words - before.words, after.pasted_words - before.pasted_words);
}

std::string document_place(Database& db, std::string_view id) {
  auto stmt = sql::prepare(db,
                           "WITH RECURSIVE up(parent_id, role, depth) AS ("
                           " SELECT parent_id, NULL, 0 FROM documents WHERE id = ?1"
                           " UNION ALL SELECT d.parent_id, d.system_role, up.depth + 1"
                           " FROM documents d JOIN up ON d.id = up.parent_id WHERE up.depth < 1000)"
                           " SELECT role FROM up WHERE role IS NOT NULL ORDER BY depth LIMIT 1",
                           {id});
  if (!stmt) return "draft";
  auto row = stmt->step();
  if (!row || !*row) return "draft";
  std::string role = stmt->text_at(0);
  if (role == "notes" || role == "research" || role == "trash") return role;
  return "draft";
}

}  // namespace stats
