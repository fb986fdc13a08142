// The codex's records as the back end answers them: sections, entries, templates with their
// sections and fields, entries' own sections and fields, and type options. Each is written as a
// JSON object with its column names as keys, in column order; an absent optional value is null,
// and the JSON texts held in columns (`aliases`, `fields`, `options`) travel as strings.
//
// Every codex command locks the open project's database for its whole run and answers its record,
// its list, or null; a failure answers the database layer's text.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "common/json.h"
#include "common/result.h"
#include "project/database.h"

namespace tavlen::codex {

// A category tab; entries name it by its id in their `entry_type`.
struct CodexSection {
  std::string id;
  std::string name;
  std::string icon;  // an interface icon's name
  double position = 0;
};

struct CodexEntry {
  std::string id;
  std::string entry_type;  // the id of its codex section (no foreign key)
  std::string name;
  std::string aliases;  // JSON text of a list of names
  std::optional<std::string> portrait_path;
  std::string fields;  // JSON text of an object: values by entry field id and by fixed keys
  std::int64_t position = 0;  // place within its section
  std::string created_at;
  std::string updated_at;
  std::optional<std::string> template_id;
};

struct CodexTemplate {
  std::string id;
  std::string name;
};

struct CodexTemplateSection {
  std::string id;
  std::string template_id;
  std::string title;
  double position = 0;
};

struct CodexTemplateField {
  std::string id;
  std::string template_id;
  std::string label;
  std::string field_type;
  std::string options;  // JSON text; its meaning depends on the field type
  double position = 0;
  std::optional<std::string> section_id;
};

// An entry's own copy of a template section, or a section the author added.
struct CodexEntrySection {
  std::string id;
  std::string entry_id;
  std::string title;
  double position = 0;
  std::optional<std::string> template_section_id;
};

// A field of an entry section; its value lives in the entry's `fields` under this id.
struct CodexEntryField {
  std::string id;
  std::string section_id;
  std::string label;
  std::string field_type;
  std::string options;
  double position = 0;
  std::optional<std::string> template_field_id;
};

// One dropdown choice of a category, with an optional colour.
struct CodexTypeOption {
  std::string id;
  std::string category;
  std::string name;
  std::optional<std::string> color;
};

Json to_json(const CodexSection& record);
Json to_json(const CodexEntry& record);
Json to_json(const CodexTemplate& record);
Json to_json(const CodexTemplateSection& record);
Json to_json(const CodexTemplateField& record);
Json to_json(const CodexEntrySection& record);
Json to_json(const CodexEntryField& record);
Json to_json(const CodexTypeOption& record);

// A list as a JSON array, in the order given.
template <class Record>
Json to_json(const std::vector<Record>& records) {
  Json out = Json::array();
  out.get_ref<Json::array_t&>().reserve(records.size());
  for (const Record& record : records) out.push_back(to_json(record));
  return out;
}

// The rows read column by column in the records' order. Text must be valid UTF-8 text, positions
// numbers (an entry's a whole number), optional values text or NULL; anything else is the error.
Result<CodexSection> section_from_row(const project::Statement& row);
Result<CodexEntry> entry_from_row(const project::Statement& row);
Result<CodexTemplate> template_from_row(const project::Statement& row);
Result<CodexTemplateSection> template_section_from_row(const project::Statement& row);
Result<CodexTemplateField> template_field_from_row(const project::Statement& row);
Result<CodexEntrySection> entry_section_from_row(const project::Statement& row);
Result<CodexEntryField> entry_field_from_row(const project::Statement& row);
Result<CodexTypeOption> type_option_from_row(const project::Statement& row);

}  // namespace tavlen::codex
