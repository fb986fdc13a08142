// Note templates: named, categorised rich text from which notes can be started. The five
// built-in ones (HTML, seeded by the project schema) cannot be deleted; the author's can.
//
// Commands (each locks the open project's database for its whole run; no transaction; an error
// answer is the database's message):
//   "get_templates"                                   -> get_templates
//   "create_template" {name, category, content}       -> create_template
//   "create_template_from_note" {noteId, name, category}
//                                                     -> create_template_from_note
//   "delete_template" {id}                            -> delete_template (a built-in or unknown id
//                                                        changes nothing and answers null)
// Names and categories are stored unchanged, empty or repeated.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "common/json.h"
#include "common/result.h"
#include "project/database.h"

namespace tavlen::annotations {

struct Template {
  std::string id;
  std::string name;
  std::string category;    // free text that groups templates ("General" by default)
  std::string content;     // in the editor's form: TipTap JSON, or HTML for the built-ins
  bool is_builtin = false; // true only for a stored 1
  std::string created_at;  // UTC, RFC 3339
};
// {"id", "name", "category", "content", "is_builtin", "created_at"}
void to_json(tavlen::Json& json, const Template& item);

// Built-ins first (by the stored integer, descending), then by category and name, byte by byte.
tavlen::Result<std::vector<Template>> get_templates(project::Database& db);
// Stores an author's template (content given in the editor's form, stored in the stored form)
// and answers it as given, with its new id and time.
tavlen::Result<Template> create_template(project::Database& db, std::string_view name, std::string_view category,
                                         std::string_view content);
// A template of any document's current content (its type is not checked).
tavlen::Result<Template> create_template_from_note(project::Database& db, std::string_view note_id,
                                                   std::string_view name, std::string_view category);
tavlen::Status delete_template(project::Database& db, std::string_view id);

}  // namespace tavlen::annotations
