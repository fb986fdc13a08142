// Custom fields: the project's field definitions (name, type, choices, order) and each document's
// text value per definition, shown as the outliner's own columns.
//
// Commands (each locks the open project's database for its whole run; an error answer is the
// database's message; an update or delete of an id that matches no row answers null):
//   "get_custom_field_defs"                                 -> get_custom_field_defs
//   "create_custom_field_def" {name, fieldType, options}    -> add_custom_field_def
//   "rename_custom_field_def" {id, name}                    -> rename_custom_field_def
//   "update_custom_field_def_type" {id, fieldType, options} -> update_custom_field_def_type
//   "move_custom_field_def" {id, position}                  -> move_custom_field_def
//   "delete_custom_field_def" {id}                          -> delete_custom_field_def
//   "set_document_custom_field_value" {documentId, fieldDefId, value}
//                                                           -> set_document_custom_field_value
//   "get_document_custom_field_values"                      -> get_document_custom_field_values
// Nothing is trimmed or checked: the type is any text ("text", "textarea", "dropdown" and "date"
// are the interface's), the options any text (the interface writes a JSON array of strings).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "common/json.h"
#include "common/result.h"
#include "project/database.h"

namespace tavlen::annotations {

struct CustomFieldDef {
  std::string id;
  std::string name;          // column title; not unique
  double position = 0;       // sort key; the interface picks the value when a field moves
  std::string field_type;    // "text", "textarea", "dropdown" or "date" as the interface writes them
  std::string options;       // the dropdown's choices as the text of a JSON array; "[]" otherwise
};
// {"id", "name", "position", "field_type", "options"}; "options" stays a JSON string.
void to_json(tavlen::Json& json, const CustomFieldDef& def);

struct DocumentCustomFieldValue {
  std::string document_id;
  std::string field_def_id;
  std::string value;
};
// {"document_id", "field_def_id", "value"}
void to_json(tavlen::Json& json, const DocumentCustomFieldValue& value);

// All definitions in position order (equal positions in the order SQLite yields them).
tavlen::Result<std::vector<CustomFieldDef>> get_custom_field_defs(project::Database& db);
// Inserts the definition with the values given.
tavlen::Status create_custom_field_def(project::Database& db, const CustomFieldDef& def);
// Appends a definition with a new id after all others: position 0 for the first, otherwise 1
// plus the largest of 0 and every existing position. A failed read inserts nothing.
tavlen::Result<CustomFieldDef> add_custom_field_def(project::Database& db, std::string_view name,
                                                    std::string_view field_type, std::string_view options);
tavlen::Status rename_custom_field_def(project::Database& db, std::string_view id, std::string_view name);
// Stored values of the field stay as they are, fitting the new type or not.
tavlen::Status update_custom_field_def_type(project::Database& db, std::string_view id, std::string_view field_type,
                                            std::string_view options);
tavlen::Status move_custom_field_def(project::Database& db, std::string_view id, double position);
// Its values go with it (foreign key).
tavlen::Status delete_custom_field_def(project::Database& db, std::string_view id);

// One value per document and field: inserts, or replaces the value of the existing row. A
// document or definition that does not exist fails on the foreign key.
tavlen::Status set_document_custom_field_value(project::Database& db, std::string_view document_id,
                                               std::string_view field_def_id, std::string_view value);
// Every value row of the project (documents in the Trash included), in no defined order.
tavlen::Result<std::vector<DocumentCustomFieldValue>> get_document_custom_field_values(project::Database& db);

}  // namespace tavlen::annotations
