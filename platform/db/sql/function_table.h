#pragma once

// Oracle functions by name: the entries both targets share.

#include "db/sql/generator.h"

namespace db::sql {

// A string literal compared with a date is read as a date, as Oracle does.
QString comparable(const Generator &g, const Ex &e, const Ex &other);
// e converted to the type of other where Oracle converts implicitly (text to
// a number, a number to text, a string literal to a date).
QString convertedLike(const Generator &g, const Ex &e, const Ex &other);
// The arguments of GREATEST and LEAST converted to the type of the first.
std::vector<QString> asTypeOfFirst(const Generator &g, const std::vector<Ex> &args);

// NVL, NVL2, COALESCE, DECODE, UPPER, LOWER, LTRIM, RTRIM, TRIM, REPLACE, CONCAT.
FunctionTable commonFunctions();

} // namespace db::sql
