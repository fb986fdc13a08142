// Single statements with their parameters bound in order.
#include "sql_steps.h"

namespace stats::sql {

using tavlen::Result;
using tavlen::Statement;
using tavlen::Status;

Result<Statement> prepare(tavlen::Database& db, std::string_view query, std::initializer_list<Param> params) {
  auto stmt = db.prepare(query);
  if (!stmt) return stmt;
  int index = 1;
  for (const Param& param : params) {
    if (const auto* text = std::get_if<std::string_view>(&param)) {
      stmt->bind_text(index, *text);
    } else {
      stmt->bind_int(index, std::get<std::int64_t>(param));
    }
    ++index;
  }
  return stmt;
}

Status run(tavlen::Database& db, std::string_view query, std::initializer_list<Param> params) {
  auto stmt = prepare(db, query, params);
  if (!stmt) return stmt.take_error();
  return stmt->run();
}

Result<std::optional<std::int64_t>> first_int(tavlen::Database& db, std::string_view query,
                                              std::initializer_list<Param> params) {
  auto stmt = prepare(db, query, params);
  if (!stmt) return stmt.take_error();
  auto row = stmt->step();
  if (!row) return row.take_error();
  if (!*row) return std::optional<std::int64_t>{};
  return std::optional<std::int64_t>{stmt->int_at(0)};
}

}  // namespace stats::sql
