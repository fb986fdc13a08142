// Per-document word targets.
#include "stats/document_targets.h"

namespace tavlen::stats {

using project::Database;
using tavlen::Result;
using tavlen::Status;

// Stores one word target per document as a row of its own, so a document without a target has no
// row and is absent from the map read back. Writing takes the whole id list through one prepared
// statement inside one transaction, either upserting or deleting for all of them.
Result<std::map<std::string, std::int64_t>> get_document_targets(Database& db) {
  auto stmt = db.prepare("SELECT doc_id, words FROM document_targets");
  if (!stmt) return stmt.take_error();
  std::map<std::string, std::int64_t> targets;
  Status read = stmt->each_row([&] { targets[stmt->text_at(0)] = stmt->int_at(1); });
  if (!read) return read.take_error();
  return targets;
}

Status set_document_targets(Database& db, const std::vector<std::string>& ids, std::optional<std::int64_t> words) {
  auto transaction = project::Transaction::begin(db);
  if (!transaction) return transaction.take_error();
  // No value, 0 and a negative number all choose the DELETE, so a stored target is above 0.
  const bool setting = words && *words > 0;
  auto stmt = setting ? db.prepare("INSERT INTO document_targets (doc_id, words) VALUES (?1, ?2)"
                                   " ON CONFLICT(doc_id) DO UPDATE SET words = excluded.words")
                      : db.prepare("DELETE FROM document_targets WHERE doc_id = ?1");
  if (!stmt) return stmt.take_error();
  for (const std::string& id : ids) {
    // SQLite refuses new bindings on a statement that has run until it is reset.
    stmt->reset();
    stmt->bind_text(1, id);
    if (setting) stmt->bind_int(2, *words);
    if (Status done = stmt->run(); !done) return done;  // dropping the transaction rolls back
  }
  return transaction->commit();
}

}  // namespace tavlen::stats
