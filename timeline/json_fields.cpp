// Reading the fields of argument records and nullable real columns.
#include "timeline/internal/json_fields.h"

#include <cmath>

namespace tavlen::timeline {

namespace {

// Null stands for an absent key, which lets the readers below tell a key that was not sent from
// one sent as JSON null. The pointer looks into `object` and holds only as long as that object
// lives unchanged.
const Json* member(const Json& object, const char* key) {
  auto found = object.find(key);
  return found == object.end() ? nullptr : &*found;
}

Error wrong_type(const char* key, const char* expected, const Json& value) {
  return err(std::string("field `") + key + "`: expected " + expected + ", found " + describe(value));
}

Error missing(const char* key) { return err(std::string("missing field `") + key + "`"); }

}  // namespace

// Order matters only for an event: a marker with start 4 and end 2 passes. Equal keys pass for
// both kinds, and without an end only the start is checked.
Status check_span(double start, std::optional<double> end, const char* what) {
  const std::string the = std::string("The ") + what + "'s ";
  if (!std::isfinite(start)) return err(the + "start is not a finite number, so it has no place on the timeline.");
  if (!end) return {};
  // This has to come before the comparison below: NaN compares false with every number, so a NaN
  // end would otherwise count as being in order.
  if (!std::isfinite(*end)) return err(the + "end is not a finite number, so it has no place on the timeline.");
  // The string_view makes this compare characters; `what == "event"` would compare two pointers.
  if (std::string_view(what) == "event" && *end < start) {
    return err("The event's end comes before its start. An event cannot end before it begins.");
  }
  return {};
}

Status check_marker_label(std::string_view label) {
  // The limit counts bytes, not characters, so a label in multi-byte UTF-8 reaches it with fewer
  // characters. A label of exactly the limit passes.
  if (label.size() <= kMaxLabelBytes) return {};
  return err("A marker's label may hold at most " + std::to_string(kMaxLabelBytes) + " bytes; this one has " +
             std::to_string(label.size()) + ".");
}

std::string describe(const Json& value) {
  if (value.is_null()) return "null";
  if (value.is_boolean()) return value.get<bool>() ? "true" : "false";
  if (value.is_number()) return "the number " + value.dump();
  if (value.is_string()) return "a text";
  if (value.is_array()) return "a list";
  return "an object";
}

Status required_text(const Json& object, const char* key, std::string& out) {
  const Json* value = member(object, key);
  if (!value) return missing(key);
  if (!value->is_string()) return wrong_type(key, "a text", *value);
  out = value->get<std::string>();
  return {};
}

Status required_number(const Json& object, const char* key, double& out) {
  const Json* value = member(object, key);
  if (!value) return missing(key);
  if (!value->is_number()) return wrong_type(key, "a number", *value);
  // Integers count as numbers too: a sent 3 arrives as 3.0.
  out = value->get<double>();
  return {};
}

Status optional_text(const Json& object, const char* key, std::optional<std::string>& out) {
  const Json* value = member(object, key);
  // An absent key and a null both succeed and leave `out` as it was, so the caller has to pass an
  // empty optional for "none" to come out.
  if (!value || value->is_null()) return {};
  if (!value->is_string()) return wrong_type(key, "a text or null", *value);
  out = value->get<std::string>();
  return {};
}

Status optional_number(const Json& object, const char* key, std::optional<double>& out) {
  const Json* value = member(object, key);
  if (!value || value->is_null()) return {};
  if (!value->is_number()) return wrong_type(key, "a number or null", *value);
  out = value->get<double>();
  return {};
}

Result<std::optional<double>> optional_real_column(const project::Statement& row, int column, const char* name) {
  // NULL is settled here, before the plain real reader, so that reader's errors concern only
  // columns that hold something.
  if (row.is_null(column)) return std::optional<double>();
  auto value = project::sql::real_column(row, column, name);
  if (!value) return value.take_error();
  return std::optional<double>(*value);
}

}  // namespace tavlen::timeline
