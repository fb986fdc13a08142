// Display names of stored pictures: the table `image_names` (filename -> display_name), which this
// folder alone writes, and the name derived from a file name or a web address.
//
// Commands (each locks the open project's database):
//   "get_image_names"               -> get_image_names, an object from stored name to display name
//   "set_image_name" {filename, name} -> set_image_name; null
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "common/result.h"
#include "project/database.h"

namespace tavlen::pictures {

tavlen::Result<std::optional<std::string>> get_image_name(project::Database& db, std::string_view filename);
tavlen::Result<std::map<std::string, std::string>> get_image_names(project::Database& db);
// Answers the number of rows removed (0 or 1).
tavlen::Result<std::int64_t> delete_image_name(project::Database& db, std::string_view filename);

// The author's naming: the name trimmed at both ends; nothing left removes the row, otherwise the
// row is written or replaced. Does not check that the picture exists.
tavlen::Status set_image_name(project::Database& db, std::string_view filename, std::string_view name);

// Records `display_name` unless the picture already has a name; never reports (a failed read
// counts as no name, a failed write is dropped).
void set_image_name_if_unset(project::Database& db, std::string_view filename, std::string_view display_name);

// The human name of a path or web address: the last part (a trailing "/" ignored) without its
// last extension, "-" and "_" as spaces, runs of white space as one space, trimmed; none when
// nothing is left or the part is not UTF-8.
std::optional<std::string> derive_display_name_from_path(std::string_view path);

}  // namespace tavlen::pictures
