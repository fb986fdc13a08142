// Codex entries: listing, creating at the end of a section, updating an entry's values, deleting
// and moving within or between sections.
//
// Commands (each locks the open project's database for its whole run):
//   "get_codex_entries"                                                  -> get_codex_entries
//   "create_codex_entry" {entryType, name}                               -> create_codex_entry
//   "update_codex_entry" {id, name, aliases, portraitPath?, fields, templateId?} -> update_codex_entry
//   "delete_codex_entry" {id}                                            -> delete_codex_entry
//   "move_codex_entry" {id, entryType, newIndex}                         -> move_codex_entry
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "codex/codex_records.h"
#include "common/result.h"
#include "project/database.h"

namespace tavlen::codex {

// By section id, position and name. A row that cannot be read is left out; a failure while
// stepping through the rows is the answer.
Result<std::vector<CodexEntry>> get_codex_entries(project::Database& db);
// An empty entry at the end of its section (the largest position there plus one; 0 for the first,
// and when that cannot be read). The section need not exist.
Result<CodexEntry> create_codex_entry(project::Database& db, std::string_view entry_type, std::string_view name);
// Overwrites the values the author edits and `updated_at`; texts stored unparsed. An unknown id
// changes nothing; a template that does not exist fails "FOREIGN KEY constraint failed".
Status update_codex_entry(project::Database& db, std::string_view id, std::string_view name, std::string_view aliases,
                          const std::optional<std::string>& portrait_path, std::string_view fields,
                          const std::optional<std::string>& template_id);
// The entry (its sections and fields by the schema) and its id from every tag list, in one
// transaction.
Status delete_codex_entry(project::Database& db, std::string_view id);
// Puts the entry at `new_index` (clamped) of section `entry_type` and renumbers that section
// 0, 1, 2 ...; the section it left keeps its positions. In one transaction. An unknown id fails
// "Query returned no rows".
Status move_codex_entry(project::Database& db, std::string_view id, std::string_view entry_type,
                        std::int64_t new_index);

}  // namespace tavlen::codex
