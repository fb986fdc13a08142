// Short forms of the single statements the statistics code runs: prepare with positional
// parameters bound in order, run, or read one integer.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string_view>
#include <variant>

#include "database.h"

namespace stats::sql {

// One positional parameter: a text or an integer.
using Param = std::variant<std::string_view, std::int64_t>;

// Prepares `query` and binds the parameters to ?1, ?2 ... in order.
tavlen::Result<tavlen::Statement> prepare(tavlen::Database& db, std::string_view query,
                                          std::initializer_list<Param> params = {});
// Prepares, binds and steps to the end.
tavlen::Status run(tavlen::Database& db, std::string_view query,
                   std::initializer_list<Param> params = {});
// Column 0 of the first row as an integer; none when the query gives no row.
tavlen::Result<std::optional<std::int64_t>> first_int(tavlen::Database& db, std::string_view query,
                                                      std::initializer_list<Param> params = {});

}  // namespace stats::sql
