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

// The emitters of the functions every target writes its own way.
struct TargetEmitters
{
    decltype(FunctionEntry::write) trunc;
    decltype(FunctionEntry::write) round;
    decltype(FunctionEntry::write) initcap;
    decltype(FunctionEntry::write) substr;
    decltype(FunctionEntry::write) greatestLeast;
    decltype(FunctionEntry::write) toChar;
};

// The common functions with TRUNC, ROUND, INITCAP, SUBSTR, GREATEST, LEAST
// and TO_CHAR of a target.
inline FunctionTable targetFunctions(const TargetEmitters &e)
{
    FunctionTable t = commonFunctions();
    t.insert(QStringLiteral("TRUNC"), {1, 2, e.trunc});
    t.insert(QStringLiteral("ROUND"), {1, 2, e.round});
    t.insert(QStringLiteral("INITCAP"), {1, 1, e.initcap});
    t.insert(QStringLiteral("SUBSTR"), {2, 3, e.substr});
    t.insert(QStringLiteral("GREATEST"), {1, 255, e.greatestLeast});
    t.insert(QStringLiteral("LEAST"), {1, 255, e.greatestLeast});
    t.insert(QStringLiteral("TO_CHAR"), {1, 2, e.toChar});
    return t;
}

} // namespace db::sql
