// Writing the codex records as JSON and reading them from rows.
#include "codex/codex_records.h"

#include "project/sql_params.h"

namespace tavlen::codex {

namespace sql = project::sql;
using project::Statement;

namespace {

// An absent value becomes JSON null rather than a missing key, so readers of the answer find the
// same keys in each record. An empty string is still a value and stays "".
Json optional_json(const std::optional<std::string>& value) { return value ? Json(*value) : Json(nullptr); }

// An empty object with room for `members`: the codex's lists answer thousands of records, and
// growing each object member by member cost a third of building them.
Json object_for(std::size_t members) {
  // The reservation only sets capacity: the object still starts with no members. A count that
  // falls behind the assignments costs speed, not correctness. It needs an object type that offers
  // reserve, which a std::map-based one does not.
  Json out = Json::object();
  out.get_ref<Json::object_t&>().reserve(members);
  return out;
}

// Reads the columns of one row in order, stopping at the first that cannot be read.
class RowReader {
 public:
  // Keeps a reference to the row, so a reader must not outlive its statement. The functions below
  // use it as a temporary within one expression.
  explicit RowReader(const Statement& row) : row_(row) {}

  // The column index comes from the order of the calls, not from a lookup of `name` here, so each
  // chain must follow the order of the query's select list. After a failure the call reads nothing
  // and leaves `out` as it was.
  RowReader& text(std::string& out, const char* name) {
    if (!failed_) take(sql::utf8_text_column(row_, column_, name), out);
    ++column_;
    return *this;
  }
  // Takes an optional target, so a column without a value can be told apart from one holding an
  // empty string.
  RowReader& optional_text(std::optional<std::string>& out, const char* name) {
    if (!failed_) take(sql::optional_utf8_text_column(row_, column_, name), out);
    ++column_;
    return *this;
  }
  RowReader& real(double& out, const char* name) {
    if (!failed_) take(sql::real_column(row_, column_, name), out);
    ++column_;
    return *this;
  }
  RowReader& integer(std::int64_t& out, const char* name) {
    if (!failed_) take(sql::integer_column(row_, column_, name), out);
    ++column_;
    return *this;
  }

  template <class Record>
  Result<Record> done(Record record) {
    // A failed read discards the whole record, including the fields filled before it. If column 2
    // of 4 fails, columns 0 and 1 were read, column 3 is skipped, and the caller gets only column
    // 2's error.
    if (failed_) return err(error_);
    return record;
  }

 private:
  template <class T>
  void take(Result<T> value, T& out) {
    // Runs only while failed_ is false, so error_ keeps the first failure and is never overwritten
    // by a later one.
    if (value) {
      out = std::move(*value);
    } else {
      failed_ = true;
      error_ = value.error();
    }
  }

  const Statement& row_;
  int column_ = 0;
  bool failed_ = false;
  std::string error_;
};

}  // namespace

// Each inner list is a pair starting with a string, which is what makes the outer list an object;
// a lone value among them would turn the result into an array.
Json to_json(const CodexSection& r) {
  return Json{{"id", r.id}, {"name", r.name}, {"icon", r.icon}, {"position", r.position}};
}

// `aliases` and `fields` are strings in the record and go out as JSON strings; any structure
// inside them is not parsed here.
Json to_json(const CodexEntry& r) {
  Json out = object_for(10);
  out["id"] = r.id;
  out["entry_type"] = r.entry_type;
  out["name"] = r.name;
  out["aliases"] = r.aliases;
  out["portrait_path"] = optional_json(r.portrait_path);
  out["fields"] = r.fields;
  out["position"] = r.position;
  out["created_at"] = r.created_at;
  out["updated_at"] = r.updated_at;
  out["template_id"] = optional_json(r.template_id);
  return out;
}

Json to_json(const CodexTemplate& r) { return Json{{"id", r.id}, {"name", r.name}}; }

Json to_json(const CodexTemplateSection& r) {
  return Json{{"id", r.id}, {"template_id", r.template_id}, {"title", r.title}, {"position", r.position}};
}

// `options` likewise goes out as a string. Adding a member here means raising the count given to
// object_for as well.
Json to_json(const CodexTemplateField& r) {
  Json out = object_for(7);
  out["id"] = r.id;
  out["template_id"] = r.template_id;
  out["label"] = r.label;
  out["field_type"] = r.field_type;
  out["options"] = r.options;
  out["position"] = r.position;
  out["section_id"] = optional_json(r.section_id);
  return out;
}

Json to_json(const CodexEntrySection& r) {
  Json out = object_for(5);
  out["id"] = r.id;
  out["entry_id"] = r.entry_id;
  out["title"] = r.title;
  out["position"] = r.position;
  out["template_section_id"] = optional_json(r.template_section_id);
  return out;
}

Json to_json(const CodexEntryField& r) {
  Json out = object_for(7);
  out["id"] = r.id;
  out["section_id"] = r.section_id;
  out["label"] = r.label;
  out["field_type"] = r.field_type;
  out["options"] = r.options;
  out["position"] = r.position;
  out["template_field_id"] = optional_json(r.template_field_id);
  return out;
}

Json to_json(const CodexTypeOption& r) {
  return Json{{"id", r.id}, {"category", r.category}, {"name", r.name}, {"color", optional_json(r.color)}};
}

Result<CodexSection> section_from_row(const Statement& row) {
  CodexSection r;
  // `done` takes its record by value. C++17 evaluates the chain before the argument, so the copy
  // of `r` is made after its fields are filled.
  return RowReader(row).text(r.id, "id").text(r.name, "name").text(r.icon, "icon").real(r.position, "position").done(r);
}

// Ten columns, indexes 0 to 9: `position` is 6 and `template_id` is 9. Inserting a column in the
// query without a matching call here would shift the ones after it into the wrong fields. Here
// `position` is an integer, while sections and fields read theirs as a real.
Result<CodexEntry> entry_from_row(const Statement& row) {
  CodexEntry r;
  return RowReader(row)
      .text(r.id, "id")
      .text(r.entry_type, "entry_type")
      .text(r.name, "name")
      .text(r.aliases, "aliases")
      .optional_text(r.portrait_path, "portrait_path")
      .text(r.fields, "fields")
      .integer(r.position, "position")
      .text(r.created_at, "created_at")
      .text(r.updated_at, "updated_at")
      .optional_text(r.template_id, "template_id")
      .done(r);
}

Result<CodexTemplate> template_from_row(const Statement& row) {
  CodexTemplate r;
  return RowReader(row).text(r.id, "id").text(r.name, "name").done(r);
}

Result<CodexTemplateSection> template_section_from_row(const Statement& row) {
  CodexTemplateSection r;
  return RowReader(row)
      .text(r.id, "id")
      .text(r.template_id, "template_id")
      .text(r.title, "title")
      .real(r.position, "position")
      .done(r);
}

Result<CodexTemplateField> template_field_from_row(const Statement& row) {
  CodexTemplateField r;
  return RowReader(row)
      .text(r.id, "id")
      .text(r.template_id, "template_id")
      .text(r.label, "label")
      .text(r.field_type, "field_type")
      .text(r.options, "options")
      .real(r.position, "position")
      .optional_text(r.section_id, "section_id")
      .done(r);
}

Result<CodexEntrySection> entry_section_from_row(const Statement& row) {
  CodexEntrySection r;
  return RowReader(row)
      .text(r.id, "id")
      .text(r.entry_id, "entry_id")
      .text(r.title, "title")
      .real(r.position, "position")
      .optional_text(r.template_section_id, "template_section_id")
      .done(r);
}

// `section_id` is required here, whereas a template field's `section_id` is optional; in this
// record only `template_field_id` may be absent.
Result<CodexEntryField> entry_field_from_row(const Statement& row) {
  CodexEntryField r;
  return RowReader(row)
      .text(r.id, "id")
      .text(r.section_id, "section_id")
      .text(r.label, "label")
      .text(r.field_type, "field_type")
      .text(r.options, "options")
      .real(r.position, "position")
      .optional_text(r.template_field_id, "template_field_id")
      .done(r);
}

Result<CodexTypeOption> type_option_from_row(const Statement& row) {
  CodexTypeOption r;
  return RowReader(row)
      .text(r.id, "id")
      .text(r.category, "category")
      .text(r.name, "name")
      .optional_text(r.color, "color")
      .done(r);
}

}  // namespace tavlen::codex
