// Note templates: reads and writes of the `templates` table.
#include "annotations/note_templates.h"

#include "binder/document_body.h"
#include "common/clock.h"
#include "common/ids.h"
#include "document/pasted_text.h"
#include "project/sql_params.h"

namespace tavlen::annotations {

namespace sql = project::sql;
using tavlen::Result;

namespace {

// A row of "id,name,category,content,is_builtin,created_at", the content in the editor's form.
Result<Template> read_template(const project::Statement& row) {
  // The reads below go by position: the four texts must be columns 0 to 3 of the query, with
  // is_builtin at 4 and created_at at 5. Reordering the SELECT in get_templates means changing
  // this function with it.
  Template item;
  tavlen::Status texts = sql::text_columns(
      row, {{&item.id, "id"}, {&item.name, "name"}, {&item.category, "category"}, {&item.content, "content"}});
  if (!texts) return texts.take_error();
  auto builtin = sql::integer_column(row, 4, "is_builtin");
  if (!builtin) return builtin.take_error();
  auto created = sql::text_column(row, 5, "created_at");
  if (!created) return created.take_error();
  // Undoes the conversion that create_template makes with to_stored, so that callers see only the
  // editor's form.
  item.content = pasted_text::to_editor(item.content);
  // A stored 2 reads as false here, yet get_templates sorts it ahead of 1, and delete_template,
  // which matches only 0, leaves it in place.
  item.is_builtin = *builtin == 1;
  item.created_at = std::move(*created);
  return item;
}

}  // namespace

void to_json(tavlen::Json& json, const Template& item) {
  json = tavlen::Json::object();
  json["id"] = item.id;
  json["name"] = item.name;
  json["category"] = item.category;
  json["content"] = item.content;
  json["is_builtin"] = item.is_builtin;
  json["created_at"] = item.created_at;
}

Result<std::vector<Template>> get_templates(project::Database& db) {
  auto stmt = sql::prepare(db,
                           "SELECT id,name,category,content,is_builtin,created_at FROM templates"
                           " ORDER BY is_builtin DESC, category, name");
  if (!stmt) return stmt.take_error();
  return project::read_rows(*stmt, read_template);
}

Result<Template> create_template(project::Database& db, std::string_view name, std::string_view category,
                                 std::string_view content) {
  // The record keeps the content as given, because it is also the answer; only the separate
  // `stored` text goes to the table. Its `false` must agree with the literal 0 in the INSERT.
  Template item{tavlen::new_uuid(), std::string(name), std::string(category), std::string(content), false,
                tavlen::now_rfc3339()};
  const std::string stored = pasted_text::to_stored(content);
  tavlen::Status inserted = sql::run(db,
                                     "INSERT INTO templates (id,name,category,content,is_builtin,created_at)"
                                     " VALUES (?1,?2,?3,?4,0,?5)",
                                     {item.id, item.name, item.category, stored, item.created_at});
  if (!inserted) return inserted.take_error();
  return item;
}

Result<Template> create_template_from_note(project::Database& db, std::string_view note_id, std::string_view name,
                                           std::string_view category) {
  // The content is read before anything is written, so an unknown note ends here with the binder's
  // error and no template is added.
  auto content = binder::get_document_content(db, note_id);
  if (!content) return content.take_error();
  return create_template(db, name, category, *content);
}

tavlen::Status delete_template(project::Database& db, std::string_view id) {
  // The is_builtin condition is what protects the built-in rows. A statement that matches no row
  // still succeeds, so the caller cannot tell a refused delete from a finished one.
  return sql::run(db, "DELETE FROM templates WHERE id=?1 AND is_builtin=0", {id});
}

}  // namespace tavlen::annotations
