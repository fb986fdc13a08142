// Storing codex entries.
#include "codex/codex_entries.h"

#include <algorithm>
#include <unordered_set>

#include "codex/entry_tags.h"
#include "common/clock.h"
#include "common/ids.h"
#include "project/sql_params.h"

namespace tavlen::codex {

using project::Database;
namespace sql = project::sql;

// The ORDER BY puts each section's entries together; entries sharing a position fall back to name
// order.
Result<std::vector<CodexEntry>> get_codex_entries(Database& db) {
  auto stmt = sql::prepare(db,
                           "SELECT id, entry_type, name, aliases, portrait_path, fields, position, created_at,"
                           " updated_at, template_id FROM codex_entries ORDER BY entry_type, position, name");
  if (!stmt) return stmt.take_error();
  std::vector<CodexEntry> entries;
  // The count just sizes the vector, which ends up shorter when rows are skipped.
  entries.reserve(sql::row_count(db, "codex_entries"));
  Status walked = stmt->each_row([&] {
    // The callback returns nothing, so a bad row cannot stop the walk; the id walk in
    // move_codex_entry returns a Status and does stop.
    auto entry = entry_from_row(*stmt);
    if (entry) entries.push_back(std::move(*entry));
  });
  if (!walked) return walked.take_error();
  return entries;
}

Result<CodexEntry> create_codex_entry(Database& db, std::string_view entry_type, std::string_view name) {
  const std::string now = now_rfc3339();
  // The answer is built here and not read back, so these defaults must stay equal to the literals
  // in the INSERT below.
  CodexEntry entry{new_uuid(), std::string(entry_type), std::string(name), "[]", std::nullopt, "{}", 0, now, now,
                   std::nullopt};
  // MAX over no rows is NULL, which COALESCE turns into -1, giving 0. Gaps are not filled:
  // positions 0, 1 and 4 give 5.
  auto next = sql::first_int(db, "SELECT COALESCE(MAX(position), -1) + 1 FROM codex_entries WHERE entry_type = ?1",
                             {entry_type});
  if (next && *next) entry.position = **next;
  Status inserted = sql::run(db,
                             "INSERT INTO codex_entries (id, entry_type, name, aliases, portrait_path, fields, position,"
                             " created_at, updated_at) VALUES (?1, ?2, ?3, '[]', NULL, '{}', ?4, ?5, ?5)",
                             {entry.id, entry.entry_type, entry.name, entry.position, std::string_view(now)});
  if (!inserted) return inserted.take_error();
  return entry;
}

Status update_codex_entry(Database& db, std::string_view id, std::string_view name, std::string_view aliases,
                          const std::optional<std::string>& portrait_path, std::string_view fields,
                          const std::optional<std::string>& template_id) {
  const std::string now = now_rfc3339();
  // Absent optionals are written too, so a caller must pass the current portrait and template to
  // keep them. Section and position are left to move_codex_entry.
  return sql::run(db,
                  "UPDATE codex_entries SET name=?1, aliases=?2, portrait_path=?3, fields=?4, updated_at=?5,"
                  " template_id=?6 WHERE id=?7",
                  {name, aliases, sql::optional_text(portrait_path), fields, std::string_view(now),
                   sql::optional_text(template_id), id});
}

Status delete_codex_entry(Database& db, std::string_view id) {
  auto transaction = project::Transaction::begin(db);
  if (!transaction) return transaction.take_error();
  // An unknown id deletes no row and is no error; the sweep still runs. An early return skips the
  // commit, and dropping the transaction rolls the delete back.
  if (Status done = sql::run(db, "DELETE FROM codex_entries WHERE id=?1", {id}); !done) return done;
  if (Status swept = sweep_linked_entry_ids(db, {std::string(id)}); !swept) return swept;
  return transaction->commit();
}

Status move_codex_entry(Database& db, std::string_view id, std::string_view entry_type, std::int64_t new_index) {
  auto transaction = project::Transaction::begin(db);
  if (!transaction) return transaction.take_error();
  std::string current;
  {
    auto stmt = sql::prepare(db, "SELECT entry_type FROM codex_entries WHERE id=?1", {id});
    if (!stmt) return stmt.take_error();
    auto row = stmt->step();
    if (!row) return row.take_error();
    // Checked before any write, since an UPDATE that matches no row would pass unnoticed.
    if (!*row) return err("Query returned no rows");
    auto type = sql::utf8_text_column(*stmt, 0, "entry_type");
    if (!type) return type.take_error();
    current = std::move(*type);
  }
  std::vector<std::string> order;
  {
    // Same order as get_codex_entries within a section, so entries with equal positions keep the
    // order they are listed in.
    auto stmt = sql::prepare(db, "SELECT id FROM codex_entries WHERE entry_type=?1 ORDER BY position, name",
                             {entry_type});
    if (!stmt) return stmt.take_error();
    Status read = stmt->each_row([&]() -> Status {
      auto entry = sql::utf8_text_column(*stmt, 0, "id");
      if (!entry) return entry.take_error();
      // The moved entry is left out, so `new_index` counts among the others: moving A to 2 in A,
      // B, C, D gives B, C, A, D.
      if (*entry != id) order.push_back(std::move(*entry));
      return {};
    });
    if (!read) return read;
  }
  // The upper bound is the size itself, meaning the end: with three others, 99 becomes 3 and -3
  // becomes 0. An index outside that range would make the insert iterator invalid.
  const auto at = std::clamp<std::int64_t>(new_index, 0, static_cast<std::int64_t>(order.size()));
  order.insert(order.begin() + at, std::string(id));
  if (current != entry_type) {
    if (Status moved = sql::run(db, "UPDATE codex_entries SET entry_type=?1 WHERE id=?2", {entry_type, id}); !moved) {
      return moved;
    }
  }
  // Rows are matched by id alone. Renumbering the whole list also removes gaps and ties: 0, 0, 5
  // becomes 0, 1, 2.
  for (std::size_t i = 0; i < order.size(); ++i) {
    Status numbered = sql::run(db, "UPDATE codex_entries SET position=?1 WHERE id=?2",
                               {static_cast<std::int64_t>(i), std::string_view(order[i])});
    if (!numbered) return numbered;
  }
  return transaction->commit();
}

}  // namespace tavlen::codex
