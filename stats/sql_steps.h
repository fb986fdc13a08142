// Short forms of the single statements the statistics code runs: the project's prepare and run
// with positional parameters bound in order, and reading one integer.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string_view>

#include "database.h"
#include "sql_params.h"

namespace stats::sql {

using tavlen::sql::Param;
using tavlen::sql::prepare;
using tavlen::sql::run;

// Column 0 of the first row as an integer; none when the query gives no row.
tavlen::Result<std::optional<std::int64_t>> first_int(tavlen::Database& db, std::string_view query,
                                                      std::initializer_list<Param> params = {});

}  // namespace stats::sql
