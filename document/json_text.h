// JSON text of rich texts read and written as generic values, by the same rules as the document
// reader and writer: duplicate keys, more than 127 nested levels and trailing characters are
// errors; output is compact, escapes only what JSON requires and keeps integers integral.
#pragma once

#include <string>
#include <string_view>

#include "common/json.h"
#include "common/result.h"

namespace tavlen::document {

// One whole JSON text as a value (objects keep their keys in the order read); the error names
// what was wrong and where ("... at line L column C").
tavlen::Result<tavlen::Json> read_json(std::string_view text);

// Compact JSON text of a value, object keys in their current order.
std::string write_json(const tavlen::Json& value);
void append_json(std::string& out, const tavlen::Json& value);

}  // namespace tavlen::document
