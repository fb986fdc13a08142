// Labels and statuses: the project's two lists of named colours that a document can carry one of
// each. They are twins: the same record, table layout and operations, on `labels` or `statuses`.
//
// Commands (each locks the open project's database for its whole run; an error answer is the
// database's message; an id that matches no row changes nothing and answers null):
//   "get_labels"                          -> get_labels            "get_statuses"  -> get_statuses
//   "create_label" {name, color}          -> add_label             "create_status" -> add_status
//   "rename_label" {id, name}             -> rename_label          "rename_status" -> rename_status
//   "update_label_color" {id, color}      -> update_label_color    "update_status_color"
//   "delete_label" {id}                   -> delete_label          "delete_status" -> delete_status
// Names and colours are stored exactly as sent: the "Metadata Manager" trims and checks them.
// Assigning one to a document is the binder's "update_document_meta".
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/json.h"
#include "common/result.h"
#include "project/database.h"

namespace tavlen::annotations {

// One label (or status: the record is shared). The JSON keys equal the column names.
struct Label {
  std::string id;
  std::string name;
  std::string color;           // CSS colour text; the interface writes "#rrggbb"
  std::int32_t position = 0;   // sort key; values may repeat after deletions
};
// A workflow status ("To Do" ... "Final"): the same record as a label. Named apart from
// tavlen::Status, the result type of an operation.
using WorkflowStatus = Label;

// {"id", "name", "color", "position"}
void to_json(tavlen::Json& json, const Label& label);

// Which of the twin tables an operation works on.
enum class ColourList { labels, statuses };

// All rows in position order (rows with equal positions in the order SQLite yields them). A row
// that cannot be read (a position beyond 32 bits, a value that is not text) fails the whole read.
tavlen::Result<std::vector<Label>> get_list(project::Database& db, ColourList list);
// Inserts the row with the values given.
tavlen::Status insert_into_list(project::Database& db, ColourList list, const Label& row);
// Appends a row with a new id, at the position of the number of rows already there (not the
// largest position plus one). The list is read first: a failed read inserts nothing.
tavlen::Result<Label> add_to_list(project::Database& db, ColourList list, std::string_view name,
                                  std::string_view color);
tavlen::Status rename_in_list(project::Database& db, ColourList list, std::string_view id, std::string_view name);
tavlen::Status recolour_in_list(project::Database& db, ColourList list, std::string_view id, std::string_view color);
// Deletes the row; the documents that carried it lose it by the foreign key (their updated_at
// stays).
tavlen::Status delete_from_list(project::Database& db, ColourList list, std::string_view id);

// The named operations the rest of the program calls.
inline tavlen::Result<std::vector<Label>> get_labels(project::Database& db) { return get_list(db, ColourList::labels); }
inline tavlen::Status create_label(project::Database& db, const Label& row) {
  return insert_into_list(db, ColourList::labels, row);
}
inline tavlen::Result<std::vector<WorkflowStatus>> get_statuses(project::Database& db) {
  return get_list(db, ColourList::statuses);
}
inline tavlen::Status create_status(project::Database& db, const WorkflowStatus& row) {
  return insert_into_list(db, ColourList::statuses, row);
}
inline tavlen::Status delete_status(project::Database& db, std::string_view id) {
  return delete_from_list(db, ColourList::statuses, id);
}

}  // namespace tavlen::annotations
