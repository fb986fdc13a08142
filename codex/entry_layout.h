// An entry's own form: its entry sections and the entry fields in them (copies of a template's, or
// the author's own). Each operation is one statement; the values of the fields live in the entry's
// `fields` text, which nothing here reads or writes.
//
// Commands (each locks the open project's database for its run):
//   "get_codex_entry_sections"                                       -> get_codex_entry_sections
//   "create_codex_entry_section" {entryId, title, position, templateSectionId?}
//   "rename_codex_entry_section" {id, title}     "delete_codex_entry_section" {id}
//   "move_codex_entry_section" {id, newPosition}
//   "get_codex_entry_fields"                                         -> get_codex_entry_fields
//   "create_codex_entry_field" {sectionId, label, fieldType, options, position, templateFieldId?}
//   "update_codex_entry_field" {id, label, fieldType, options}       "delete_codex_entry_field" {id}
//   "move_codex_entry_field" {id, newPosition}
#pragma once

#include <string_view>
#include <vector>

#include "codex/codex_records.h"
#include "common/result.h"
#include "project/database.h"

namespace tavlen::codex {

// Every entry's sections, and fields, by position alone; one unreadable row fails the list.
Result<std::vector<CodexEntrySection>> get_codex_entry_sections(project::Database& db);
Result<std::vector<CodexEntryField>> get_codex_entry_fields(project::Database& db);

// Stored as given; an entry, section or template link that names no row fails
// "FOREIGN KEY constraint failed".
Status create_codex_entry_section(project::Database& db, const CodexEntrySection& section);
Status create_codex_entry_field(project::Database& db, const CodexEntryField& field);

// Single updates and deletes; an unknown id changes nothing. A deleted section takes its fields.
Status rename_codex_entry_section(project::Database& db, std::string_view id, std::string_view title);
Status move_codex_entry_section(project::Database& db, std::string_view id, double position);
Status delete_codex_entry_section(project::Database& db, std::string_view id);
Status update_codex_entry_field(project::Database& db, std::string_view id, std::string_view label,
                                std::string_view field_type, std::string_view options);
Status move_codex_entry_field(project::Database& db, std::string_view id, double position);
Status delete_codex_entry_field(project::Database& db, std::string_view id);

}  // namespace tavlen::codex
