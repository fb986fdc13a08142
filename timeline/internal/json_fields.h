// What the timeline's files share: optional values to JSON, the readers of an argument record's
// fields, the checks of places on the axis and of labels, a nullable real column, and the tolerant
// list reader that skips unreadable rows.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/applog.h"
#include "common/json.h"
#include "common/result.h"
#include "project/database.h"
#include "project/sql_params.h"

namespace tavlen::timeline {

template <class T>
Json optional_json(const std::optional<T>& value) {
  return value ? Json(*value) : Json(nullptr);
}

// How a refused value is named: "null", "a text", "the number 2"...
std::string describe(const Json& value);

// The field `key` of an object: required fields fail when absent, optional ones read absent and
// null as none; a value of another JSON type fails, naming the key.
Status required_text(const Json& object, const char* key, std::string& out);
Status required_number(const Json& object, const char* key, double& out);
Status optional_text(const Json& object, const char* key, std::optional<std::string>& out);
Status optional_number(const Json& object, const char* key, std::optional<double>& out);

// A start and an optional end on the axis, of an event (`what` "event") or a marker: each must be a
// finite number (SQLite would store an infinity, which reads back as no number and loses the
// place for good), and an event's end may not come before its start.
Status check_span(double start, std::optional<double> end, const char* what);

// The most bytes a marker's label may hold: the limit of every text of the book's design.
inline constexpr std::size_t kMaxLabelBytes = 64 * 1024;
Status check_marker_label(std::string_view label);

// A number or NULL, as a parameter.
inline project::sql::Param optional_real(const std::optional<double>& value) {
  if (!value) return nullptr;
  return *value;
}

// A real number or NULL.
Result<std::optional<double>> optional_real_column(const project::Statement& row, int column, const char* name);

// The rows of `query`, each read by `read_row`; a row that cannot be read is left out and logged
// under "timeline", a failed step ends the list with the rows read so far. Only a statement that
// cannot be prepared fails.
template <class Record>
Result<std::vector<Record>> read_list(project::Database& db, const char* query,
                                      Result<Record> (*read_row)(const project::Statement&), const char* what) {
  auto stmt = project::sql::prepare(db, query);
  if (!stmt) return stmt.take_error();
  std::vector<Record> records;
  for (;;) {
    auto row = stmt->step();
    if (!row) {
      applog::log("timeline", std::string("reading the ") + what + "s stopped: " + row.error());
      break;
    }
    if (!*row) break;
    auto record = read_row(*stmt);
    if (!record) {
      applog::log("timeline", std::string("skipped an unreadable ") + what + ": " + record.error());
      continue;
    }
    records.push_back(std::move(*record));
  }
  return records;
}

}  // namespace tavlen::timeline
