// Single statements with their parameters bound in order.
#include "sql_params.h"

namespace tavlen::sql {

Result<Statement> prepare(Database& db, std::string_view query, std::initializer_list<Param> params) {
  auto stmt = db.prepare(query);
  if (!stmt) return stmt.take_error();
  int index = 1;
  for (const Param& param : params) {
    if (const auto* text = std::get_if<std::string_view>(&param)) {
      stmt->bind_text(index, *text);
    } else if (const auto* number = std::get_if<std::int64_t>(&param)) {
      stmt->bind_int(index, *number);
    } else if (const auto* real = std::get_if<double>(&param)) {
      stmt->bind_real(index, *real);
    } else {
      stmt->bind_null(index);
    }
    ++index;
  }
  return stmt;
}

Status run(Database& db, std::string_view query, std::initializer_list<Param> params) {
  auto stmt = prepare(db, query, params);
  if (!stmt) return stmt.take_error();
  return stmt->run();
}

}  // namespace tavlen::sql
