// Storing codex sections.
#include "codex/codex_sections.h"

#include <string>
#include <unordered_set>

#include "codex/entry_tags.h"
#include "common/ids.h"
#include "project/sql_params.h"

namespace tavlen::codex {

using project::Database;
namespace sql = project::sql;

// Stores the category tabs as rows of `codex_sections` and takes a tab's entries away with it.
// Reads go through section_from_row, so the selected columns must stay in CodexSection's order.
// The small updates are one statement apiece, while deleting spans entries, section and tag lists
// and needs a transaction. Listing orders by position alone, so two tabs with the same position
// have no settled order between them.
Result<std::vector<CodexSection>> get_codex_sections(Database& db) {
  auto stmt = sql::prepare(db, "SELECT id, name, icon, position FROM codex_sections ORDER BY position");
  if (!stmt) return stmt.take_error();
  return project::read_rows(*stmt, &section_from_row);
}

Result<CodexSection> create_codex_section(Database& db, std::string_view name, std::string_view icon) {
  CodexSection section{new_uuid(), std::string(name), std::string(icon), 0};
  // Works out the new tab's place: with positions 0, 1 and 3.5 stored it gets 4.5, and an empty
  // table gives -1 + 1 = 0. A failure here is passed over and leaves 0, while a failing insert
  // below is returned.
  if (auto stmt = sql::prepare(db, "SELECT COALESCE(MAX(position), -1) + 1 FROM codex_sections")) {
    auto row = stmt->step();
    if (row && *row) {
      auto position = sql::real_column(*stmt, 0, "position");
      if (position) section.position = *position;
    }
  }
  Status inserted = sql::run(db, "INSERT INTO codex_sections (id, name, icon, position) VALUES (?1, ?2, ?3, ?4)",
                             {section.id, section.name, section.icon, section.position});
  if (!inserted) return inserted.take_error();
  return section;
}

Status rename_codex_section(Database& db, std::string_view id, std::string_view name) {
  return sql::run(db, "UPDATE codex_sections SET name=?1 WHERE id=?2", {name, id});
}

Status update_codex_section_icon(Database& db, std::string_view id, std::string_view icon) {
  return sql::run(db, "UPDATE codex_sections SET icon=?1 WHERE id=?2", {icon, id});
}

// The position is a real number, so a tab can go between 1 and 2 as 1.5 without renumbering its
// neighbours.
Status reorder_codex_section(Database& db, std::string_view id, double position) {
  return sql::run(db, "UPDATE codex_sections SET position=?1 WHERE id=?2", {position, id});
}

Status delete_codex_section(Database& db, std::string_view id) {
  auto transaction = project::Transaction::begin(db);
  if (!transaction) return transaction.take_error();
  // The ids must be collected before the entries are deleted, since the tag sweep needs them
  // afterwards. The inner block ends the reading statement before the deletes begin.
  std::unordered_set<std::string> entry_ids;
  {
    auto stmt = sql::prepare(db, "SELECT id FROM codex_entries WHERE entry_type = ?1", {id});
    if (!stmt) return stmt.take_error();
    Status read = stmt->each_row([&]() -> Status {
      auto entry = sql::utf8_text_column(*stmt, 0, "id");
      if (!entry) return entry.take_error();
      entry_ids.insert(std::move(*entry));
      return {};
    });
    if (!read) return read;
  }
  if (Status done = sql::run(db, "DELETE FROM codex_entries WHERE entry_type = ?1", {id}); !done) return done;
  if (Status done = sql::run(db, "DELETE FROM codex_sections WHERE id = ?1", {id}); !done) return done;
  if (!entry_ids.empty()) {
    if (Status swept = sweep_linked_entry_ids(db, entry_ids); !swept) return swept;
  }
  return transaction->commit();
}

}  // namespace tavlen::codex
