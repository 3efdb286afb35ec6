#pragma once

// Oracle functions by name: the entries both targets share.

#include "db/sql/generator.h"

namespace db::sql {

// A string literal compared with a date is read as a date, as Oracle does.
QString comparable(const Generator &g, const Ex &e, const Ex &other);

// NVL, NVL2, COALESCE, DECODE, UPPER, LOWER, LTRIM, RTRIM, TRIM, REPLACE, CONCAT.
FunctionTable commonFunctions();

} // namespace db::sql
