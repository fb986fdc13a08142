// Labels and statuses: reads and writes of the twin tables `labels` and `statuses`.
#include "annotations/labels.h"

#include "common/ids.h"
#include "project/sql_params.h"

namespace tavlen::annotations {

namespace sql = project::sql;
using tavlen::Result;

namespace {

// SQL cannot bind a table name as a parameter, so it is joined into the statement text. It comes
// from these two literals and not from a caller's text. Any value other than labels means
// statuses, so a third list would need its own case here.
const char* table(ColourList list) { return list == ColourList::labels ? "labels" : "statuses"; }

// A row of "id,name,color,position".
Result<Label> read_label(const project::Statement& row) {
  // The indexes follow the SELECT in get_list, which serves both tables, so the two must keep the
  // same columns. The first failed column ends the read with its error.
  auto id = sql::text_column(row, 0, "id");
  if (!id) return id.take_error();
  auto name = sql::text_column(row, 1, "name");
  if (!name) return name.take_error();
  auto color = sql::text_column(row, 2, "color");
  if (!color) return color.take_error();
  auto position = sql::int32_column(row, 3, "position");
  if (!position) return position.take_error();
  return Label{std::move(*id), std::move(*name), std::move(*color), *position};
}

}  // namespace

void to_json(tavlen::Json& json, const Label& label) {
  json = tavlen::Json::object();
  json["id"] = label.id;
  json["name"] = label.name;
  json["color"] = label.color;
  json["position"] = label.position;
}

Result<std::vector<Label>> get_list(project::Database& db, ColourList list) {
  auto stmt = sql::prepare(db, std::string("SELECT id,name,color,position FROM ") + table(list) + " ORDER BY position");
  if (!stmt) return stmt.take_error();
  return project::read_rows(*stmt, read_label);
}

tavlen::Status insert_into_list(project::Database& db, ColourList list, const Label& row) {
  // The position is 32 bits wide in the record and is widened to the 64-bit integer that the
  // parameter list takes.
  return sql::run(db, std::string("INSERT INTO ") + table(list) + " (id,name,color,position) VALUES (?1,?2,?3,?4)",
                  {row.id, row.name, row.color, std::int64_t{row.position}});
}

Result<Label> add_to_list(project::Database& db, ColourList list, std::string_view name, std::string_view color) {
  auto existing = get_list(db, list);
  if (!existing) return existing.take_error();
  // The row count serves as the position: with rows at 0, 1 and 2 the new one gets 3. If the row
  // at 1 is deleted first, two rows remain and the new one gets 2, the same as the last one.
  Label row{tavlen::new_uuid(), std::string(name), std::string(color), static_cast<std::int32_t>(existing->size())};
  if (tavlen::Status inserted = insert_into_list(db, list, row); !inserted) return inserted.take_error();
  return row;
}

// The new value is ?1 and the id ?2, as in the recolouring below; both are strings, so the order
// in the braces matters.
tavlen::Status rename_in_list(project::Database& db, ColourList list, std::string_view id, std::string_view name) {
  return sql::run(db, std::string("UPDATE ") + table(list) + " SET name=?1 WHERE id=?2", {name, id});
}

tavlen::Status recolour_in_list(project::Database& db, ColourList list, std::string_view id, std::string_view color) {
  return sql::run(db, std::string("UPDATE ") + table(list) + " SET color=?1 WHERE id=?2", {color, id});
}

// Positions of the remaining rows are not closed up, so gaps stay and the order of the rest does
// not change.
tavlen::Status delete_from_list(project::Database& db, ColourList list, std::string_view id) {
  return sql::run(db, std::string("DELETE FROM ") + table(list) + " WHERE id=?1", {id});
}

}  // namespace tavlen::annotations
