// Storing entries' own sections and fields.
#include "codex/entry_layout.h"

#include "project/sql_params.h"

namespace tavlen::codex {

using project::Database;
namespace sql = project::sql;

// Stores and lists the rows of codex_entry_sections and codex_entry_fields, one SQL statement per
// operation. The two list reads prepare a query, hand back its error if that fails, and otherwise
// turn the rows into records through a row function. The writes bind their values as parameters,
// so text from a caller never becomes part of the SQL. No transaction is opened here, so a caller
// whose changes must hold together has to open one around them.
Result<std::vector<CodexEntrySection>> get_codex_entry_sections(Database& db) {
  auto stmt = sql::prepare(db,
                           "SELECT id,entry_id,title,position,template_section_id FROM codex_entry_sections"
                           " ORDER BY position");
  if (!stmt) return stmt.take_error();
  return project::read_rows(*stmt, &entry_section_from_row, sql::row_count(db, "codex_entry_sections"));
}

Result<std::vector<CodexEntryField>> get_codex_entry_fields(Database& db) {
  auto stmt = sql::prepare(db,
                           "SELECT id,section_id,label,field_type,options,position,template_field_id FROM"
                           " codex_entry_fields ORDER BY position");
  if (!stmt) return stmt.take_error();
  return project::read_rows(*stmt, &entry_field_from_row, sql::row_count(db, "codex_entry_fields"));
}

// The id and position come from the caller; nothing here makes an id or shifts the neighbours.
Status create_codex_entry_section(Database& db, const CodexEntrySection& s) {
  return sql::run(db,
                  "INSERT INTO codex_entry_sections (id,entry_id,title,position,template_section_id)"
                  " VALUES (?1,?2,?3,?4,?5)",
                  {s.id, s.entry_id, s.title, s.position, sql::optional_text(s.template_section_id)});
}

// The section's row must already be stored, so a new section is inserted before its fields.
Status create_codex_entry_field(Database& db, const CodexEntryField& f) {
  return sql::run(db,
                  "INSERT INTO codex_entry_fields (id,section_id,label,field_type,options,position,template_field_id)"
                  " VALUES (?1,?2,?3,?4,?5,?6,?7)",
                  {f.id, f.section_id, f.label, f.field_type, f.options, f.position,
                   sql::optional_text(f.template_field_id)});
}

Status rename_codex_entry_section(Database& db, std::string_view id, std::string_view title) {
  return sql::run(db, "UPDATE codex_entry_sections SET title=?1 WHERE id=?2", {title, id});
}

// Positions are real numbers, so a section fits between neighbours at 1 and 2 by taking 1.5, with
// no other row rewritten.
Status move_codex_entry_section(Database& db, std::string_view id, double position) {
  return sql::run(db, "UPDATE codex_entry_sections SET position=?1 WHERE id=?2", {position, id});
}

Status delete_codex_entry_section(Database& db, std::string_view id) {
  return sql::run(db, "DELETE FROM codex_entry_sections WHERE id=?1", {id});
}

// All three columns are overwritten together, so a caller changing only the label must pass the
// current type and options again.
Status update_codex_entry_field(Database& db, std::string_view id, std::string_view label, std::string_view field_type,
                                std::string_view options) {
  return sql::run(db, "UPDATE codex_entry_fields SET label=?1, field_type=?2, options=?3 WHERE id=?4",
                  {label, field_type, options, id});
}

Status move_codex_entry_field(Database& db, std::string_view id, double position) {
  return sql::run(db, "UPDATE codex_entry_fields SET position=?1 WHERE id=?2", {position, id});
}

Status delete_codex_entry_field(Database& db, std::string_view id) {
  return sql::run(db, "DELETE FROM codex_entry_fields WHERE id=?1", {id});
}

}  // namespace tavlen::codex
