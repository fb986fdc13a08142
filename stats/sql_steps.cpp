// Reading one integer with a statement's parameters bound in order.
#include "sql_steps.h"

namespace stats::sql {

using tavlen::Result;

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
