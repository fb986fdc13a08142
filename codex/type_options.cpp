// Storing codex type options.
#include "codex/type_options.h"

#include "project/sql_params.h"

namespace tavlen::codex {

using project::Database;
namespace sql = project::sql;

Result<std::vector<CodexTypeOption>> get_codex_type_options(Database& db) {
  // The table keeps its rows in the order they were inserted; rowid makes that order explicit.
  auto stmt = sql::prepare(db, "SELECT id,category,name,color FROM codex_type_options ORDER BY rowid");
  if (!stmt) return stmt.take_error();
  return project::read_rows(*stmt, &type_option_from_row);
}

Status create_codex_type_option(Database& db, const CodexTypeOption& option) {
  return sql::run(db, "INSERT INTO codex_type_options (id,category,name,color) VALUES (?1,?2,?3,?4)",
                  {option.id, option.category, option.name, sql::optional_text(option.color)});
}

Status update_codex_type_option_color(Database& db, std::string_view id, std::string_view color) {
  return sql::run(db, "UPDATE codex_type_options SET color=?1 WHERE id=?2", {color, id});
}

Status delete_codex_type_option(Database& db, std::string_view id) {
  return sql::run(db, "DELETE FROM codex_type_options WHERE id=?1", {id});
}

}  // namespace tavlen::codex
