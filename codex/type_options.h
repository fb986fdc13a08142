// Codex type options: the author's own choices for the classifying chip of entries (roles, types,
// categories), each with an optional colour. The back end stores them and checks nothing; what the
// categories mean and the built-in names belong to the interface.
//
// Commands (each locks the open project's database for its one statement):
//   "get_codex_type_options"                             -> get_codex_type_options
//   "create_codex_type_option" {category, name, color}   -> create_codex_type_option
//   "update_codex_type_option_color" {id, color}         -> update_codex_type_option_color
//   "delete_codex_type_option" {id}                      -> delete_codex_type_option
#pragma once

#include <string_view>
#include <vector>

#include "codex/codex_records.h"
#include "common/result.h"
#include "project/database.h"

namespace tavlen::codex {

// Every option in the order created; one unreadable row fails the list.
Result<std::vector<CodexTypeOption>> get_codex_type_options(project::Database& db);
// Stored as given (no check of names, repeats or colours).
Status create_codex_type_option(project::Database& db, const CodexTypeOption& option);
// An unknown id changes nothing.
Status update_codex_type_option_color(project::Database& db, std::string_view id, std::string_view color);
Status delete_codex_type_option(project::Database& db, std::string_view id);

}  // namespace tavlen::codex
