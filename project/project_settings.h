// Project settings: the key/value rows of `project_metadata`, one text value per key, and the
// readers and writers of the keys this folder owns, each with its rule for a missing row or a
// failed read.
//
// The interface reaches them through these commands (each locks the open project's database for
// its one operation; an error answer is the error's text):
//   "get_project_mode"      -> get_project_mode           "set_project_mode" {mode}       -> set_project_mode
//   "get_project_title"     -> get_project_title          "set_project_title" {title}     -> set_project_title
//   "get_binder_expansion"  -> get_binder_expansion       "set_binder_expansion" {expansion}
//                              -> check_binder_expansion before the lock, then set_binder_expansion
//   "get_last_open_doc_id"  -> get_last_open_doc_id       "set_last_open_doc_id" {docId}  -> set_last_open_doc_id
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "project/database.h"
#include "project/services.h"

namespace tavlen::project {

// The stored value of a key; none when the row is missing; SQLite's error otherwise.
Result<std::optional<std::string>> read_project_setting(Database& db, std::string_view key);
// Stores the value unchanged: inserts the key, or replaces the value of an existing row.
Status write_project_setting(Database& db, std::string_view key, std::string_view value);
// Removes the key's row (a missing row is no error).
Status delete_project_setting(Database& db, std::string_view key);

// "project_mode": free text; "fiction" when the row is missing or cannot be read. Never fails.
std::string get_project_mode(Database& db);
Status set_project_mode(Database& db, std::string_view mode);

// "project_title": none when the row is missing; any other failure is an error. The empty text
// is stored like any other.
Result<std::optional<std::string>> get_project_title(Database& db);
Status set_project_title(Database& db, std::string_view title);

// The author that comments are signed with: "project_author" unchanged when it holds anything but
// white space, else the trimmed author of the stored style's book metadata, else "". Never fails.
std::string get_project_author(Database& db, const Services& services);

// "clean_shutdown": true only for exactly "1"; any other value, a missing row or a failed read
// give false. Never fails.
bool get_clean_shutdown(Database& db);

// "export_settings" (the compile dialog's JSON) and "binder_expansion": the stored text, or none
// when the row is missing or cannot be read. Never fail.
std::optional<std::string> get_export_settings(Database& db);
std::optional<std::string> get_binder_expansion(Database& db);

// The check of "set_binder_expansion", run before the database is locked: the text must be a JSON
// object whose every value is true or false. Text that is not JSON answers the JSON reader's
// message; any other shape answers "binder expansion must be an object of id → true/false".
Status check_binder_expansion(std::string_view expansion);
// Stores the checked text exactly as received.
Status set_binder_expansion(Database& db, std::string_view expansion);

// "last_open_doc_id": none when the row is missing; any other failure is an error. The id need not
// name an existing document.
Result<std::optional<std::string>> get_last_open_doc_id(Database& db);
Status set_last_open_doc_id(Database& db, std::string_view doc_id);

// "words_at_last_backup": the Draft's words at the last backup that its growth triggered. 0 when
// the row is missing, unreadable or not a strict decimal. Never fails.
std::int64_t get_words_at_last_backup(Database& db);
Status set_words_at_last_backup(Database& db, std::int64_t words);

// Numbers kept as text in the project settings: an optional single "+" or "-", then one or more
// ASCII digits and nothing else, within the 64-bit range; none for anything else (white space, a
// decimal point, an exponent, ""). The goal, target and backup-mark settings share it.
std::optional<std::int64_t> parse_setting_integer(std::string_view text);

}  // namespace tavlen::project
