// The `Document` record's JSON form and the row reading shared by the three reads.
#include "binder/document_record.h"

#include <limits>

#include "binder/document_body.h"
#include "document/pasted_text.h"

namespace tavlen::binder {

using project::Database;
using tavlen::err;
using tavlen::Json;
using project::read_rows;
using tavlen::Result;
using project::Statement;

namespace {

// The select list, in the order of the record. Columns that older projects can hold as NULL
// although the record needs a value are defaulted here, each under its own name.
constexpr const char* kSelect =
    "SELECT id, parent_id, name, content, doc_type, position, created_at, updated_at,"
    " COALESCE(synopsis,'') AS synopsis, COALESCE(notes,'') AS notes,"
    " label_id, status_id, system_role, original_parent_id, original_position, title_image_path,"
    " show_heading,"
    " COALESCE(file_path,'') AS file_path, COALESCE(file_type,'') AS file_type,"
    " COALESCE(mime_type,'') AS mime_type,"
    " folder_color, source_url, COALESCE(linked_entry_ids,'[]') AS linked_entry_ids,"
    " recovery_note,"
    " COALESCE(excluded_from_compile,0) AS excluded_from_compile, COALESCE(is_book,0) AS is_book,"
    " chapter_kind"
    " FROM documents";

// The two fixed pieces of the sentence of a cell that cannot be read, by which it is recognised.
constexpr std::string_view kColumnPrefix = "The column ";
constexpr std::string_view kOfADocument = " of a document holds ";

// The wording carries its own article because it is placed straight into the error sentence.
// SQLite has five storage classes, so the default case is NULL.
const char* storage_class(int type) {
  switch (type) {
    case SQLITE_INTEGER: return "an integer";
    case SQLITE_FLOAT: return "a real number";
    case SQLITE_TEXT: return "text";
    case SQLITE_BLOB: return "a blob";
    default: return "NULL";
  }
}

// Reads the columns of the current row one after another, in select order; the first value
// that does not convert keeps its error and every later read is skipped.
class RowReader {
 public:
  // Holds a reference, so the statement must outlive the reader. The column counter never goes
  // back, so each row needs a new reader.
  explicit RowReader(const Statement& stmt) : stmt_(stmt) {}

  // The column is found by its place in the select list; the name serves only the error message. A
  // call out of order would read another column and report it under the wrong name.
  std::string text(const char* name) {
    int column = next();
    if (!check(column, name, SQLITE_TEXT, "text")) return {};
    return stmt_.text_at(column);
  }
  // NULL is tested before the type check, since it means absent here and not damage. An empty text
  // stays a present value.
  std::optional<std::string> optional_text(const char* name) {
    int column = next();
    if (stmt_.type_at(column) == SQLITE_NULL) return std::nullopt;
    if (!check(column, name, SQLITE_TEXT, "text or NULL")) return std::nullopt;
    return stmt_.text_at(column);
  }
  // Two tests in turn: the storage class first, then the range, because SQLite integers have 64
  // bits.
  std::int32_t int32(const char* name) {
    int column = next();
    if (!check(column, name, SQLITE_INTEGER, "an integer")) return 0;
    return fit_int32(column, name);
  }
  // Keeps an absent value apart from a stored 0, which insert_document also does by binding NULL.
  std::optional<std::int32_t> optional_int32(const char* name) {
    int column = next();
    if (stmt_.type_at(column) == SQLITE_NULL) return std::nullopt;
    if (!check(column, name, SQLITE_INTEGER, "an integer or NULL")) return std::nullopt;
    return fit_int32(column, name);
  }
  // Any integer other than 0 counts as true. NULL is an error here, so a flag that may be NULL
  // needs a default in kSelect, as excluded_from_compile and is_book have; show_heading has none.
  bool flag(const char* name) {
    int column = next();
    if (!check(column, name, SQLITE_INTEGER, "an integer")) return false;
    return stmt_.int_at(column) != 0;
  }

  // To be tested once after the last read. Until then the values handed out may be fillers: empty
  // text, 0, false or absent.
  const std::optional<std::string>& error() const { return error_; }

 private:
  int next() { return column_++; }

  // Compares the exact storage class and converts nothing: a position stored as the text "3" is
  // refused. After a first error it answers false at once, which makes the later reads return
  // fillers and keeps the first message.
  bool check(int column, const char* name, int wanted, const char* what) {
    if (error_) return false;
    int type = stmt_.type_at(column);
    if (type == wanted) return true;
    // For a position stored as text this gives "The column position of a document holds text where
    // an integer was expected."
    error_ = std::string(kColumnPrefix) + name + std::string(kOfADocument) + storage_class(type) +
             " where " + what + " was expected.";
    return false;
  }

  // A value such as 3000000000 is refused with the number in the message, where a plain cast would
  // silently change it.
  std::int32_t fit_int32(int column, const char* name) {
    std::int64_t value = stmt_.int_at(column);
    if (value < std::numeric_limits<std::int32_t>::min() ||
        value > std::numeric_limits<std::int32_t>::max()) {
      if (!error_) {
        error_ = std::string(kColumnPrefix) + name + std::string(kOfADocument) +
                 std::to_string(value) + ", which does not fit in a 32-bit integer.";
      }
      return 0;
    }
    return static_cast<std::int32_t>(value);
  }

  const Statement& stmt_;
  // Zero-based, as SQLite numbers result columns, and advanced by every read, including those
  // after an error.
  int column_ = 0;
  std::optional<std::string> error_;
};

// Turns the current row into a record for all three reads. The calls must keep the order of
// kSelect, because the reader only counts forward. A new column has to be added at the same place
// in both, and also in to_json and insert_document if it is to be sent out and stored.
Result<Document> read_row(const Statement& stmt) {
  RowReader row(stmt);
  Document doc;
  doc.id = row.text("id");
  doc.parent_id = row.optional_text("parent_id");
  doc.name = row.text("name");
  doc.content = row.text("content");
  doc.doc_type = row.text("doc_type");
  doc.position = row.int32("position");
  doc.created_at = row.text("created_at");
  doc.updated_at = row.text("updated_at");
  doc.synopsis = row.text("synopsis");
  doc.notes = row.text("notes");
  doc.label_id = row.optional_text("label_id");
  doc.status_id = row.optional_text("status_id");
  doc.system_role = row.optional_text("system_role");
  doc.original_parent_id = row.optional_text("original_parent_id");
  doc.original_position = row.optional_int32("original_position");
  doc.title_image_path = row.optional_text("title_image_path");
  doc.show_heading = row.flag("show_heading");
  doc.file_path = row.text("file_path");
  doc.file_type = row.text("file_type");
  doc.mime_type = row.text("mime_type");
  doc.folder_color = row.optional_text("folder_color");
  doc.source_url = row.optional_text("source_url");
  doc.linked_entry_ids = row.text("linked_entry_ids");
  doc.recovery_note = row.optional_text("recovery_note");
  doc.excluded_from_compile = row.flag("excluded_from_compile");
  doc.is_book = row.flag("is_book");
  doc.chapter_kind = row.optional_text("chapter_kind");
  // A single unreadable cell discards the whole record, so no caller sees one that is partly
  // filled.
  if (row.error()) return err(*row.error());
  // The counterpart of to_stored in insert_document. From here on the record holds the editor's
  // form, and the stored form can be had only from the statement.
  doc.content = pasted_text::to_editor(doc.content);
  return doc;
}

// An absent value becomes JSON null, so its key stays in the object.
Json optional_json(const std::optional<std::string>& value) {
  return value ? Json(*value) : Json(nullptr);
}

}  // namespace

// The keys are the column names, and every field is written whether or not it has a value, so the
// object has the same shape for every document.
void to_json(Json& json, const Document& doc) {
  json = Json::object();
  json["id"] = doc.id;
  json["parent_id"] = optional_json(doc.parent_id);
  json["name"] = doc.name;
  json["content"] = doc.content;
  json["doc_type"] = doc.doc_type;
  json["position"] = doc.position;
  json["created_at"] = doc.created_at;
  json["updated_at"] = doc.updated_at;
  json["synopsis"] = doc.synopsis;
  json["notes"] = doc.notes;
  json["label_id"] = optional_json(doc.label_id);
  json["status_id"] = optional_json(doc.status_id);
  json["system_role"] = optional_json(doc.system_role);
  json["original_parent_id"] = optional_json(doc.original_parent_id);
  json["original_position"] = doc.original_position ? Json(*doc.original_position) : Json(nullptr);
  json["title_image_path"] = optional_json(doc.title_image_path);
  json["show_heading"] = doc.show_heading;
  json["file_path"] = doc.file_path;
  json["file_type"] = doc.file_type;
  json["mime_type"] = doc.mime_type;
  json["folder_color"] = optional_json(doc.folder_color);
  json["source_url"] = optional_json(doc.source_url);
  // Sent as the stored text, a string that normally holds a JSON list, and not parsed into an
  // array.
  json["linked_entry_ids"] = doc.linked_entry_ids;
  json["recovery_note"] = optional_json(doc.recovery_note);
  json["excluded_from_compile"] = doc.excluded_from_compile;
  json["is_book"] = doc.is_book;
  json["chapter_kind"] = optional_json(doc.chapter_kind);
}

// Sorts the whole table by position, so children of different parents come mixed. Within one
// parent the sibling order holds, and a reader has to group by parent_id to rebuild the tree.
Result<std::vector<Document>> get_all_documents(Database& db) {
  auto stmt = db.prepare(std::string(kSelect) + " ORDER BY position");
  if (!stmt) return stmt.take_error();
  std::vector<Document> docs;
  // The window's editors start from the bodies read here.
  std::vector<std::pair<std::string, std::size_t>> bodies;
  Status walked = stmt->each_row([&]() -> Status {
    // Read first: reading a column as text changes how SQLite tells its stored type.
    auto doc = read_row(*stmt);
    if (!doc) return doc.take_error();
    // Column 3 is content in kSelect. The digest is taken from the stored text there, since
    // doc->content has already been converted for the editor. The id is copied before the record
    // is moved away on the next line.
    bodies.emplace_back(doc->id, body_digest(stmt->text_at(3)));
    docs.push_back(std::move(*doc));
    return {};
  });
  if (!walked) return walked.take_error();
  // Reached only when every row was read, so a failed read notes no bodies at all.
  note_bodies_read(db, bodies);
  return docs;
}

// An unknown id is a success with an empty optional, distinct from a failed read. Unlike the read
// of all documents, this one notes no body digests.
Result<std::optional<Document>> get_document_by_id(Database& db, std::string_view id) {
  auto stmt = db.prepare(std::string(kSelect) + " WHERE id=?1");
  if (!stmt) return stmt.take_error();
  stmt->bind_text(1, id);
  auto row = stmt->step();
  if (!row) return row.take_error();
  if (!*row) return std::optional<Document>();
  auto doc = read_row(*stmt);
  if (!doc) return doc.take_error();
  return std::optional<Document>(std::move(*doc));
}

// Returns direct children only, without their subtrees. Top-level nodes cannot be listed this way,
// because "=" never matches a NULL parent.
Result<std::vector<Document>> get_documents_by_parent(Database& db, std::string_view parent_id) {
  auto stmt = db.prepare(std::string(kSelect) + " WHERE parent_id=?1 ORDER BY position");
  if (!stmt) return stmt.take_error();
  stmt->bind_text(1, parent_id);
  return read_rows(*stmt, read_row);
}

// Searching backwards from position 0 tests only the start of the text. Both pieces must be
// present, so an SQLite message such as "database is locked" is not taken for damage. The position
// errors of position_for_index use the same wording and match too, so a change to either sentence
// affects this test.
bool is_row_damage(std::string_view error) {
  return error.rfind(kColumnPrefix, 0) == 0 && error.find(kOfADocument) != std::string_view::npos;
}

}  // namespace tavlen::binder
