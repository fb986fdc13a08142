// Custom fields: reads and writes of `custom_field_defs` and `document_custom_field_values`.
#include "annotations/custom_fields.h"

#include <algorithm>

#include "common/ids.h"
#include "project/sql_params.h"

namespace tavlen::annotations {

namespace sql = project::sql;
using tavlen::Result;

namespace {

// A row of "id,name,position,field_type,options".
Result<CustomFieldDef> read_def(const project::Statement& row) {
  // Columns are read by index, so the indexes 0 to 4 must follow the SELECT in
  // get_custom_field_defs. The first column that cannot be read ends the function with its error,
  // and no half-filled definition is answered.
  auto id = sql::text_column(row, 0, "id");
  if (!id) return id.take_error();
  auto name = sql::text_column(row, 1, "name");
  if (!name) return name.take_error();
  auto position = sql::real_column(row, 2, "position");
  if (!position) return position.take_error();
  auto field_type = sql::text_column(row, 3, "field_type");
  if (!field_type) return field_type.take_error();
  auto options = sql::text_column(row, 4, "options");
  if (!options) return options.take_error();
  // The values fill the struct in the order its members are declared. The type and the options are
  // both strings, so swapping them, here or in the struct, would still compile and mix them up.
  // Each result has been checked above, so it can be dereferenced and moved from.
  return CustomFieldDef{std::move(*id), std::move(*name), *position, std::move(*field_type), std::move(*options)};
}

// A row of "document_id,field_def_id,value".
Result<DocumentCustomFieldValue> read_value(const project::Statement& row) {
  DocumentCustomFieldValue value;
  // The three targets follow the order of the SELECT in get_document_custom_field_values.
  tavlen::Status read = sql::text_columns(
      row, {{&value.document_id, "document_id"}, {&value.field_def_id, "field_def_id"}, {&value.value, "value"}});
  if (!read) return read.take_error();
  return value;
}

}  // namespace

void to_json(tavlen::Json& json, const CustomFieldDef& def) {
  json = tavlen::Json::object();
  json["id"] = def.id;
  json["name"] = def.name;
  json["position"] = def.position;
  json["field_type"] = def.field_type;
  json["options"] = def.options;
}

void to_json(tavlen::Json& json, const DocumentCustomFieldValue& value) {
  json = tavlen::Json::object();
  json["document_id"] = value.document_id;
  json["field_def_id"] = value.field_def_id;
  json["value"] = value.value;
}

Result<std::vector<CustomFieldDef>> get_custom_field_defs(project::Database& db) {
  auto stmt = sql::prepare(db, "SELECT id,name,position,field_type,options FROM custom_field_defs ORDER BY position");
  if (!stmt) return stmt.take_error();
  return project::read_rows(*stmt, read_def);
}

// The id and position are taken as given; add_custom_field_def below is the one that works them
// out for a new field and then inserts through here.
tavlen::Status create_custom_field_def(project::Database& db, const CustomFieldDef& def) {
  return sql::run(db, "INSERT INTO custom_field_defs (id,name,position,field_type,options) VALUES (?1,?2,?3,?4,?5)",
                  {def.id, def.name, def.position, def.field_type, def.options});
}

Result<CustomFieldDef> add_custom_field_def(project::Database& db, std::string_view name, std::string_view field_type,
                                            std::string_view options) {
  // The definitions are read first because the new position depends on them.
  auto existing = get_custom_field_defs(db);
  if (!existing) return existing.take_error();
  double position = 0;
  if (!existing->empty()) {
    // Starting from 0 means negative positions do not count. Existing positions 0, 1.5 and 4 give
    // 5 for the new field; a single field at -3 gives 1, not -2. Only an empty list gives 0.
    double largest = 0;
    for (const CustomFieldDef& def : *existing) largest = std::max(largest, def.position);
    position = largest + 1;
  }
  CustomFieldDef def{tavlen::new_uuid(), std::string(name), position, std::string(field_type), std::string(options)};
  if (tavlen::Status inserted = create_custom_field_def(db, def); !inserted) return inserted.take_error();
  return def;
}

// The values are bound by number, not by where they stand in the sentence: the name is ?1 and the
// id is ?2. The other updates here likewise put the id last.
tavlen::Status rename_custom_field_def(project::Database& db, std::string_view id, std::string_view name) {
  return sql::run(db, "UPDATE custom_field_defs SET name=?1 WHERE id=?2", {name, id});
}

// One UPDATE writes both columns, so a new type is not stored with the choices of the old one if
// the write fails.
tavlen::Status update_custom_field_def_type(project::Database& db, std::string_view id, std::string_view field_type,
                                            std::string_view options) {
  return sql::run(db, "UPDATE custom_field_defs SET field_type=?1, options=?2 WHERE id=?3", {field_type, options, id});
}

// Only this row is written and the neighbours keep their positions. The value also affects later
// additions: if a field moved to 7.5 is then the last, the next new one gets 8.5.
tavlen::Status move_custom_field_def(project::Database& db, std::string_view id, double position) {
  return sql::run(db, "UPDATE custom_field_defs SET position=?1 WHERE id=?2", {position, id});
}

tavlen::Status delete_custom_field_def(project::Database& db, std::string_view id) {
  return sql::run(db, "DELETE FROM custom_field_defs WHERE id=?1", {id});
}

tavlen::Status set_document_custom_field_value(project::Database& db, std::string_view document_id,
                                               std::string_view field_def_id, std::string_view value) {
  // The conflict clause relies on a unique key over document_id and field_def_id; SQLite refuses
  // the statement without one. The word excluded names the row that could not be inserted, so its
  // value replaces the stored one. An empty text is stored like any other and does not remove the
  // row.
  return sql::run(db,
                  "INSERT INTO document_custom_field_values (document_id, field_def_id, value) VALUES (?1,?2,?3)"
                  " ON CONFLICT(document_id, field_def_id) DO UPDATE SET value=excluded.value",
                  {document_id, field_def_id, value});
}

// Documents without a value for a field have no row here, so a caller must expect gaps.
Result<std::vector<DocumentCustomFieldValue>> get_document_custom_field_values(project::Database& db) {
  auto stmt = sql::prepare(db, "SELECT document_id,field_def_id,value FROM document_custom_field_values");
  if (!stmt) return stmt.take_error();
  return project::read_rows(*stmt, read_value);
}

}  // namespace tavlen::annotations
