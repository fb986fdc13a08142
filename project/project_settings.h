// Project settings: the key/value rows of `project_metadata`, one text value per key.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "database.h"

namespace tavlen {

// The stored value of a key; none when the row is missing; SQLite's error otherwise.
Result<std::optional<std::string>> read_project_setting(Database& db, std::string_view key);
// Stores the value unchanged: inserts the key, or replaces the value of an existing row.
Status write_project_setting(Database& db, std::string_view key, std::string_view value);
// Removes the key's row (a missing row is no error).
Status delete_project_setting(Database& db, std::string_view key);

}  // namespace tavlen
