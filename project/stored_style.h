// The stored book design: the style configuration kept as JSON text under the project setting
// "project_style", its tolerant read (a text this version cannot read whole is merged key by key
// onto the default style), its save with the write-back of stored parts this version cannot read,
// and the scrub of a copied project that is to become a template.
//
// This folder handles the style as a JSON value; the style model (its default, its strict readers
// and its writer) comes with the services record (`Services::style`). Without it,
// load_project_style, save_project_style_value and scrub_for_template answer an error, and the raw
// text passes through read_project_style_text / write_project_style_text unchanged.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/json.h"
#include "project/database.h"
#include "project/services.h"

namespace tavlen::project {

// The stored style: the default when no row exists or it cannot be read; the stored style when it
// reads strictly; else the tolerant merge read strictly. Text that is not JSON, or a merge that
// still does not read, is the database error "Invalid parameter name: " and the reader's message;
// no read changes the stored text.
// The answer is the style as the codec writes it.
Result<Json> load_project_style(Database& db, const Services& services);

// Saves a style given as the codec writes it, carrying over each stored part that this version
// cannot read wherever the new style still holds what the tolerant read put in its place. Written
// as compact JSON in one statement; a failure leaves the previous text.
Status save_project_style_value(Database& db, const Services& services, Json style);

// The stored text itself, byte for byte (none when no row exists), and its plain upsert.
Result<std::optional<std::string>> read_project_style_text(Database& db);
Status write_project_style_text(Database& db, std::string_view text);

// A path of object keys from the root of a JSON value to a member.
using JsonPath = std::vector<std::string>;

struct TolerantStyle {
  Json merged;                      // the default style with every readable stored part merged in
  std::vector<JsonPath> unreadable;  // paths whose stored values cannot be used, in order found
};

// Merges a stored value key by key onto the codec's default style. Never fails.
TolerantStyle read_style_tolerantly(const StyleCodec& codec, const Json& stored);

// Objects merge key by key (missing keys added at the end); anything else replaces the target.
void merge_json(Json& target, const Json& source);
// Puts the value at the path, turning nodes on the way that are not objects into objects.
void json_set(Json& root, const JsonPath& path, Json value);
// The member at the path, or nullptr when the path does not lead to a value.
const Json* json_at(const Json& root, const JsonPath& path);
// JSON equality with objects compared regardless of key order and an integer never equal to a
// floating-point number.
bool json_equal(const Json& a, const Json& b);

// Prepares a copy of a project to become a template: lets `clear_binder` do the binder's part (the
// binder ensures the root folders and empties the trash; its failure is ignored); deletes
// snapshots, comments, statistics, the writing log, the old research rows and the personal
// settings; marks it closed cleanly where the mark exists; empties the style's book metadata;
// and compacts the file. Never run on the open project.
Status scrub_for_template(Database& db, const Services& services,
                          const std::function<Status(Database& db)>& clear_binder);

}  // namespace tavlen::project
