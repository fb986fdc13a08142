// The recount of stored counts and the backfill of missing ones.
#include "stats/recount.h"

#include <vector>

#include "project/sql_params.h"
#include "stats/counting_switches.h"
#include "stats/document_save.h"
#include "stats/word_counter.h"

namespace tavlen::stats {

namespace sql = project::sql;
using project::Database;
using tavlen::Status;

namespace {

// Brings stored counts back in line with the counter, for rows that exist and for documents that
// lack one. Both functions work in two phases: they collect what must be written and close the
// reading statement, then write it all in a single transaction or do not begin one at all. Because
// the counting is done against data already read, the caller must keep other writers away for the
// whole call.
struct Recounted {
  std::string id;
  DocumentCount count;
  std::int64_t old_words = 0;
};

}  // namespace

Status recount_word_counts(Database& db, bool count_footnotes, const std::optional<std::string>& day) {
  std::vector<Recounted> changed;
  {
    // Everything is read and the statement finished before the transaction begins.
    auto stmt = db.prepare(
        "SELECT d.id, d.content, s.word_count, s.char_count FROM documents d"
        " JOIN document_stats s ON s.doc_id = d.id");
    if (!stmt) return stmt.take_error();
    Status read = stmt->each_row([&] {
      DocumentCount count = count_tiptap_stats_and_pasted(stmt->text_at(1), count_footnotes);
      // Kept because the baseline below moves by the difference, which the UPDATE would otherwise
      // erase.
      const std::int64_t old_words = stmt->int_at(2);
      // A change in characters alone also rewrites the row; its word difference is then 0 and
      // leaves the baseline as it was.
      if (count.words != old_words || count.chars != stmt->int_at(3)) {
        changed.push_back(Recounted{stmt->text_at(0), count, old_words});
      }
    });
    if (!read) return read.take_error();
  }
  if (changed.empty()) return {};

  auto transaction = project::Transaction::begin(db);
  if (!transaction) return transaction.take_error();
  auto update = db.prepare("UPDATE document_stats SET word_count = ?2, char_count = ?3 WHERE doc_id = ?1");
  if (!update) return update.take_error();
  for (const Recounted& doc : changed) {
    update->reset();
    update->bind_text(1, doc.id).bind_int(2, doc.count.words).bind_int(3, doc.count.chars);
    if (Status done = update->run(); !done) return done;
    if (day) {
      // Moving the baseline by the same amount keeps its distance to the count. With a baseline of
      // 1000 and a stored count of 1200, a recount of 1230 makes the baseline 1030, and the
      // difference stays 200. A document without a baseline that day matches no row, which is no
      // error.
      Status moved = sql::run(db, "UPDATE doc_day_baseline SET words = words + ?3 WHERE date = ?1 AND doc_id = ?2",
                              {*day, doc.id, doc.count.words - doc.old_words});
      if (!moved) return moved;
    }
  }
  return transaction->commit();
}

Status backfill_missing_stats(Database& db) {
  struct Missing {
    std::string id;
    std::string content;
  };
  std::vector<Missing> missing;
  {
    auto stmt = db.prepare(std::string("SELECT id, content FROM documents"
                                       " WHERE id NOT IN (SELECT doc_id FROM document_stats)"
                                       " AND doc_type NOT IN ") +
                           kUncountedTypes);
    if (!stmt) return stmt.take_error();
    Status read = stmt->each_row([&] { missing.push_back(Missing{stmt->text_at(0), stmt->text_at(1)}); });
    if (!read) return read.take_error();
  }
  // The usual case: the readers that call this before each answer then pay for one query and no
  // write.
  if (missing.empty()) return {};

  auto footnotes = get_count_footnotes(db);
  if (!footnotes) return footnotes.take_error();
  auto transaction = project::Transaction::begin(db);
  if (!transaction) return transaction.take_error();
  // OR IGNORE keeps a row that already exists, so the backfill never replaces stored counts.
  auto insert = db.prepare("INSERT OR IGNORE INTO document_stats (doc_id, word_count, char_count) VALUES (?1, ?2, ?3)");
  if (!insert) return insert.take_error();
  for (const Missing& doc : missing) {
    const DocumentCount count = count_tiptap_stats_and_pasted(doc.content, *footnotes);
    insert->reset();
    insert->bind_text(1, doc.id).bind_int(2, count.words).bind_int(3, count.chars);
    // Returning here drops the uncommitted transaction, so either all missing rows appear or none.
    if (Status done = insert->run(); !done) return done;
  }
  return transaction->commit();
}

}  // namespace tavlen::stats
