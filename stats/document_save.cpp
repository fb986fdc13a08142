// The counts, the day step and the answer of a changed body.
#include "stats/document_save.h"

#include <optional>

#include "common/applog.h"
#include "project/sql_params.h"
#include "stats/counting_switches.h"
#include "stats/manuscript_counts.h"
#include "stats/word_counter.h"

namespace tavlen::stats {

namespace sql = project::sql;
using project::Database;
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

// The part of a save's answer that the bodies give: their counts, the change and the day.
SaveResult body_answer(const DocumentCount& before, const DocumentCount& after, tavlen::SystemTime at) {
  SaveResult result;
  result.words = after.words;
  result.chars = after.chars;
  result.words_delta = after.words - before.words;
  result.chars_delta = after.chars - before.chars;
  result.today = day_key(at);
  return result;
}

// The answer of a save: the body's counts and their change, and the day's and the Draft's totals as
// they are stored now.
Result<SaveResult> answer_of(Database& db, const DocumentCount& before, const DocumentCount& after,
                             tavlen::SystemTime at) {
  SaveResult result = body_answer(before, after, at);
  auto draft = get_draft_stats(db);
  if (!draft) return draft.take_error();
  result.draft_words = draft->words;
  result.draft_chars = draft->chars;
  result.today_activity = activity_for(db, result.today);
  return result;
}

// The counts written and the day stepped for a stored body, answered with the reads of the answer.
Result<SaveResult> count_and_step(Database& db, const project::BodyChange& change) {
  // The counts, the day's step and the reads of the answer share one transaction, after the
  // text's own UPDATE has committed: one commit in place of one per statement, and a failure
  // rolls them back together without costing the text (the next save repairs the counts).
  auto transaction = project::Transaction::begin(db);
  if (!transaction) return transaction.take_error();
  auto footnotes = get_count_footnotes(db);
  if (!footnotes) return footnotes.take_error();
  const DocumentCount before = count_tiptap_stats_and_pasted(change.before, *footnotes);
  const DocumentCount after = count_tiptap_stats_and_pasted(change.after, *footnotes);
  if (Status written = write_counts(db, change.doc_id, after); !written) return written.take_error();

  auto counts = counts_toward_manuscript(db, change.doc_id);
  if (!counts) return counts.take_error();
  DayChange day{*counts, before.words, after.words, before.pasted_words, after.pasted_words};
  if (Status stepped = apply_day_step(db, change.at, change.doc_id, day); !stepped) return stepped.take_error();

  auto answer = answer_of(db, before, after, change.at);
  if (!answer) return answer;
  if (Status committed = transaction->commit(); !committed) return committed.take_error();
  return answer;
}

}  // namespace

SaveResult count_saved_body(Database& db, const project::BodyChange& change) {
  auto counted = count_and_step(db, change);
  if (counted) return std::move(*counted);
  // The text itself is stored: the save succeeded, and the next one writes the counts again. The
  // answer is what can still be read, by reads that write nothing (the Draft's totals without
  // their backfill, which would write the refused row again), so that no failure is answered for
  // a stored text.
  applog::log("save", "the counts of a stored save were not written: " + counted.error());
  const bool footnotes = get_count_footnotes(db).value_or(true);
  SaveResult result = body_answer(count_tiptap_stats_and_pasted(change.before, footnotes),
                                  count_tiptap_stats_and_pasted(change.after, footnotes), change.at);
  if (auto draft = read_draft_stats(db)) {
    result.draft_words = draft->words;
    result.draft_chars = draft->chars;
  } else {
    applog::log("save", "the manuscript's totals of a stored save could not be read: " + draft.error());
  }
  result.today_activity = activity_for(db, result.today);
  return result;
}

Status count_replaced_body(Database& db, const project::BodyChange& change) {
  auto footnotes = get_count_footnotes(db);
  if (!footnotes) return footnotes.take_error();
  const DocumentCount before = count_tiptap_stats_and_pasted(change.before, *footnotes);
  const DocumentCount after = count_tiptap_stats_and_pasted(change.after, *footnotes);
  if (Status written = write_counts(db, change.doc_id, after); !written) return written;
  // Today's activity is not reckoned again: it keeps its value, and the moved baseline keeps
  // the restore out of the next reckoning too.
  return shift_baseline(db, change.doc_id, after.words - before.words, after.pasted_words - before.pasted_words);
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

}  // namespace tavlen::stats
