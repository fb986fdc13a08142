// Codex templates with their sections and fields, and the carrying of every template edit into the
// copies that entries made from the template hold: a new section reaches every entry naming the
// template, a new field every copy of its section; renames and field updates overwrite the copies;
// deletes remove them; moves and template renames reach nothing; deleting a template unlinks the
// copies and keeps them. Copies never flow back. Every operation of more than one statement runs in
// one transaction (a savepoint inside an open one): a failure leaves the template and its copies as
// they were.
//
// Commands (each locks the open project's database for its whole run; the creating commands make
// the ids):
//   "get_codex_templates" -> get_codex_templates         "create_codex_template" {name}
//   "rename_codex_template" {id, name}                   "delete_codex_template" {id}
//   "get_codex_template_sections"                        "create_codex_template_section" {templateId, title, position}
//   "rename_codex_template_section" {id, title}          "delete_codex_template_section" {id}
//   "move_codex_template_section" {id, newPosition}      "get_codex_template_fields"
//   "create_codex_template_field" {templateId, label, fieldType, position, sectionId?, options?}
//   "update_codex_template_field" {id, label, fieldType, options}
//   "delete_codex_template_field" {id}                   "move_codex_template_field" {id, newPosition}
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "codex/codex_records.h"
#include "common/result.h"
#include "project/database.h"

namespace tavlen::codex {

// By name in byte order; one unreadable row fails the list.
Result<std::vector<CodexTemplate>> get_codex_templates(project::Database& db);
// Under the caller's id; the name as given.
Status create_codex_template(project::Database& db, std::string_view id, std::string_view name);
Status rename_codex_template(project::Database& db, std::string_view id, std::string_view name);
// Unlinks the entry fields, then the entry sections copied from it, then deletes it (the schema
// takes its sections and fields, and clears the entries' `template_id`).
Status delete_codex_template(project::Database& db, std::string_view id);

// Every template's sections, and fields, by position alone; one unreadable row fails the list.
Result<std::vector<CodexTemplateSection>> get_codex_template_sections(project::Database& db);
Result<std::vector<CodexTemplateField>> get_codex_template_fields(project::Database& db);

// Inserts the section and gives every entry whose `template_id` names the template a linked copy
// (a new id, the same title and position).
Status create_codex_template_section(project::Database& db, const CodexTemplateSection& section);
// The title of the section and of all its copies.
Status rename_codex_template_section(project::Database& db, std::string_view id, std::string_view title);
// The fields in its copies (also those added by hand), the copies, then the section.
Status delete_codex_template_section(project::Database& db, std::string_view id);
Status move_codex_template_section(project::Database& db, std::string_view id, double position);

// Inserts the field with the options it holds and, when it has a section, gives every copy of that
// section a linked copy of the field.
Status create_codex_template_field(project::Database& db, const CodexTemplateField& field);
// Label, type and options of the field and of all its copies; options stored as sent.
Status update_codex_template_field(project::Database& db, std::string_view id, std::string_view label,
                                   std::string_view field_type, std::string_view options);
// The field's copies, then the field.
Status delete_codex_template_field(project::Database& db, std::string_view id);
Status move_codex_template_field(project::Database& db, std::string_view id, double position);

// The options a created field gets: "[]" when none are sent or they hold only Unicode white space;
// otherwise the text unchanged.
std::string settle_field_options(const std::optional<std::string>& options);

}  // namespace tavlen::codex
