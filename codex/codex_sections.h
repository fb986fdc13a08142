// Codex sections, the category tabs: listing, creating, renaming, re-iconing, reordering and
// deleting a section with its entries.
//
// Commands (each locks the open project's database for its whole run):
//   "get_codex_sections"                          -> get_codex_sections
//   "create_codex_section" {name, icon}           -> create_codex_section
//   "rename_codex_section" {id, name}             -> rename_codex_section
//   "update_codex_section_icon" {id, icon}        -> update_codex_section_icon
//   "reorder_codex_section" {id, newPosition}     -> reorder_codex_section
//   "delete_codex_section" {id}                   -> delete_codex_section
#pragma once

#include <string_view>
#include <vector>

#include "codex/codex_records.h"
#include "common/result.h"
#include "project/database.h"

namespace tavlen::codex {

// By position; one row that cannot be read fails the whole list.
Result<std::vector<CodexSection>> get_codex_sections(project::Database& db);
// After every other section (the largest position plus one; 0 for the first, and when that cannot
// be read). Name and icon are stored as given.
Result<CodexSection> create_codex_section(project::Database& db, std::string_view name, std::string_view icon);
// Single updates; an unknown id changes nothing.
Status rename_codex_section(project::Database& db, std::string_view id, std::string_view name);
Status update_codex_section_icon(project::Database& db, std::string_view id, std::string_view icon);
Status reorder_codex_section(project::Database& db, std::string_view id, double position);
// The section's entries (and, by the schema, their sections and fields), the section, and the
// entries' ids from every tag list, in one transaction: a failure changes nothing. An unknown id
// still deletes entries whose section it names.
Status delete_codex_section(project::Database& db, std::string_view id);

}  // namespace tavlen::codex
