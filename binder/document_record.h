// The binder node: the `Document` record, its JSON form towards the interface, and the three
// reads that every part of the program uses to get documents out of the project file.
//
// Commands (each locks the open project's database for its read):
//   "get_all_documents"                -> get_all_documents, a JSON array of Document
// ("get_document_content" is with the body, in document_body.h.)
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/json.h"
#include "common/result.h"
#include "project/database.h"

namespace tavlen::binder {

// One row of `documents`. The fields are in the order of the JSON keys and of the row reading.
struct Document {
  std::string id;                                // random UUID v4, lower-case, hyphenated
  std::optional<std::string> parent_id;          // absent for the four root folders
  std::string name;                              // title in the binder and heading
  std::string content;                           // TipTap JSON in the editor's form; "" never saved
  std::string doc_type;                          // "folder", "part", "chapter", "scene", "note", ...
  std::int32_t position = 0;                     // order among the parent's children, ascending
  std::string created_at;                        // UTC, RFC 3339
  std::string updated_at;                        // last change that changed something
  std::string synopsis;                          // plain text
  std::string notes;                             // plain text
  std::optional<std::string> label_id;           // a label's id
  std::optional<std::string> status_id;          // a status's id
  std::optional<std::string> system_role;        // "draft", "notes", "research", "trash" on root folders
  std::optional<std::string> original_parent_id; // where a trashed node came from
  std::optional<std::int32_t> original_position; // the position it had there
  std::optional<std::string> title_image_path;   // stored picture name shown with the heading
  bool show_heading = true;                      // the compiled book shows the heading
  std::string file_path;                         // research file: path inside the project folder
  std::string file_type;                         // research file or saved page: its kind
  std::string mime_type;                         // research file: MIME type
  std::optional<std::string> folder_color;       // colour of a folder's icon
  std::optional<std::string> source_url;         // where a saved web page came from
  std::string linked_entry_ids = "[]";           // JSON text: array of codex entry ids
  std::optional<std::string> recovery_note;      // left by project recovery
  bool excluded_from_compile = false;            // left out of compile
  bool is_book = false;                          // a part marked as a separate book
  std::optional<std::string> chapter_kind;       // "prologue" or "epilogue" on a chapter
};

// All 27 keys, always, in declaration order; absent values as null.
void to_json(tavlen::Json& json, const Document& doc);

// Every row, ordered by position alone (children of different parents interleave; consumers build
// the tree from parent_id). The first row that cannot be read fails the whole read.
tavlen::Result<std::vector<Document>> get_all_documents(project::Database& db);

// Whether a read failed on a row whose cell has the wrong kind of value (a blob for a name, text
// for a position, NULL in a required column): damage the repair mends row by row.
bool is_row_damage(std::string_view error);

// The row with this id; absent (not an error) when there is none.
tavlen::Result<std::optional<Document>> get_document_by_id(project::Database& db, std::string_view id);

// The children of a parent, ordered by position.
tavlen::Result<std::vector<Document>> get_documents_by_parent(project::Database& db,
                                                              std::string_view parent_id);

}  // namespace tavlen::binder
