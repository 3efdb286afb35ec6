// Oracle functions whose translation only needs the generator's primitives;
// each target's table starts from these and adds its own.

#include "db/sql/function_table.h"

#include "db/errors.h"

#include <QStringList>

namespace db::sql {

QString callText(const QString &fn, const std::vector<QString> &args)
{
    return fn + QLatin1Char('(') + QStringList(args.begin(), args.end()).join(QStringLiteral(", ")) + QLatin1Char(')');
}

std::vector<QString> sqlOf(const std::vector<Ex> &args)
{
    std::vector<QString> out;
    for (const Ex &a : args)
        out.push_back(a.sql);
    return out;
}

VType firstTyped(const std::vector<Ex> &args, size_t from, size_t step)
{
    // NULL literals and untyped arguments are passed over, so in COALESCE(NULL, 5) the 5 decides.
    for (size_t i = from; i < args.size(); i += step)
        if (!args[i].nullLiteral && args[i].type != VType::Unknown)
            return args[i].type;
    return VType::Unknown;
}

QString comparable(const Generator &g, const Ex &e, const Ex &other)
{
    // Only a literal is converted; a text column beside a date stays as written.
    if (e.stringLiteral && other.type == VType::Date)
        return g.textAsDate(e.sql);
    return e.sql;
}

QString convertedLike(const Generator &g, const Ex &e, const Ex &other)
{
    if (other.type == VType::Number && e.type == VType::Text)
        return g.asNumber(e);
    if (other.type == VType::Text && e.type == VType::Number)
        return g.asText(e);
    // When either type is unknown, no number or text conversion applies; at most a string literal
    // is read as a date.
    return comparable(g, e, other);
}

// The arguments of GREATEST and LEAST converted as Oracle does: to the type
// of the first one (a number, text or a date).
std::vector<QString> asTypeOfFirst(const Generator &g, const std::vector<Ex> &args)
{
    // With no arguments the loop does not run, so front() is never called on an empty vector.
    std::vector<QString> out;
    for (const Ex &a : args) {
        if (args.front().type == VType::Number)
            out.push_back(g.asNumber(a));
        else if (args.front().type == VType::Text)
            out.push_back(g.asText(a));
        else
            out.push_back(comparable(g, a, args.front()));
    }
    return out;
}

namespace {

Ex nvl(const Generator &g, const QString &, const std::vector<Ex> &args)
{
    Ex e;
    e.sql = callText(g.target() == Target::SQLite ? QStringLiteral("ifnull") : QStringLiteral("coalesce"), {args[0].sql, convertedLike(g, args[1], args[0])});
    // An untyped first argument, such as a NULL literal, leaves the type to the second.
    e.type = args[0].type != VType::Unknown ? args[0].type : args[1].type;
    return e;
}

Ex nvl2(const Generator &, const QString &, const std::vector<Ex> &args)
{
    Ex e;
    e.sql = QStringLiteral("(CASE WHEN ") + args[0].sql + QStringLiteral(" IS NOT NULL THEN ") + args[1].sql + QStringLiteral(" ELSE ") + args[2].sql + QStringLiteral(" END)");
    // Starts at index 1: the first argument is only tested for NULL and does not influence the
    // result's type.
    e.type = firstTyped(args, 1, 1);
    return e;
}

Ex coalesce(const Generator &, const QString &, const std::vector<Ex> &args)
{
    Ex e;
    // The arguments go in unconverted, unlike the second one of NVL.
    e.sql = callText(QStringLiteral("coalesce"), sqlOf(args));
    e.type = firstTyped(args, 0, 1);
    return e;
}

// DECODE matches NULL with NULL.
Ex decode(const Generator &g, const QString &, const std::vector<Ex> &args)
{
    Ex e;
    QString sql = QStringLiteral("(CASE");
    // A numeric first search compares numbers: the expression and the other
    // searches are converted to numbers.
    const bool numeric = args.size() > 1 && args[1].type == VType::Number && args[0].type == VType::Text;
    const QString expr = numeric ? g.asNumber(args[0]) : args[0].sql;
    // The result has the type of the first result; the others are
    // converted to it.
    e.type = firstTyped(args, 2, 2);
    // An even count means the last argument is the default, which the walk over 2, 4, ... misses.
    // In DECODE(x, 1, NULL, 'c') index 2 is a NULL literal, so the default at index 3 gives the
    // type.
    if (e.type == VType::Unknown && args.size() % 2 == 0)
        e.type = args.back().type;
    // Carries nothing but the result type, which is all convertedLike reads of its last argument.
    Ex first;
    first.type = e.type;
    size_t i = 1;
    // Takes search and result in pairs; an argument left over is the default. DECODE(x, 1, 'a', 2,
    // 'b', 'c') has six: pairs start at 1 and 3, and i stops at 5, the ELSE. With none left over,
    // the CASE gives NULL when nothing matches.
    for (; i + 1 < args.size(); i += 2) {
        const QString search = numeric ? g.asNumber(args[i]) : comparable(g, args[i], args[0]);
        // A literal NULL is tested on the unconverted expression; a search that turns out NULL
        // only when the statement runs is left to nullSafeEquals.
        const QString test = args[i].nullLiteral ? args[0].sql + QStringLiteral(" IS NULL")
                                                 : g.nullSafeEquals(expr, search);
        sql += QStringLiteral(" WHEN ") + test + QStringLiteral(" THEN ") + convertedLike(g, args[i + 1], first);
    }
    if (i < args.size())
        sql += QStringLiteral(" ELSE ") + convertedLike(g, args[i], first);
    e.sql = sql + QStringLiteral(" END)");
    return e;
}

Ex upperLower(const Generator &g, const QString &name, const std::vector<Ex> &args)
{
    Ex e;
    // The Oracle name in lower case is the function's name on both targets.
    e.sql = callText(name.toLower(), {g.asText(args[0])});
    e.type = VType::Text;
    return e;
}

// Oracle's empty string is NULL: text functions give NULL for nothing.
Ex trimmed(const Generator &g, const QString &name, const std::vector<Ex> &args)
{
    std::vector<QString> a {g.asText(args[0])};
    if (args.size() == 2)
        a.push_back(args[1].sql);
    // PostgreSQL's TRIM is special syntax, and btrim is its plain function form; the other names
    // only need lower case.
    const QString fn = name == QLatin1String("TRIM") && g.target() == Target::PostgreSQL ? QStringLiteral("btrim") : name.toLower();
    Ex e;
    // Trimming a text of blanks leaves '', which nullif turns into NULL.
    e.sql = QStringLiteral("nullif(") + callText(fn, a) + QStringLiteral(", '')");
    e.type = VType::Text;
    return e;
}

Ex replace(const Generator &g, const QString &, const std::vector<Ex> &args)
{
    Ex e;
    // replace() gives NULL when any argument is NULL, so a NULL search or replacement becomes ''
    // first, and a missing replacement is '' as well: REPLACE('aXa', 'a') gives 'X'. The first
    // argument is not wrapped, so a NULL there still gives NULL.
    e.sql = QStringLiteral("nullif(") + callText(QStringLiteral("replace"), {g.asText(args[0]), g.emptyIfNull(args[1].sql), args.size() == 3 ? g.emptyIfNull(args[2].sql) : QStringLiteral("''")}) + QStringLiteral(", '')");
    e.type = VType::Text;
    return e;
}

Ex concat(const Generator &g, const QString &, const std::vector<Ex> &args)
{
    Ex e;
    // A NULL operand counts as empty: CONCAT('a', NULL) gives 'a', and two NULLs join to '', which
    // nullif turns back into NULL.
    e.sql = QStringLiteral("nullif(") + g.emptyIfNull(g.asText(args[0])) + QStringLiteral(" || ") + g.emptyIfNull(g.asText(args[1])) + QStringLiteral(", '')");
    e.type = VType::Text;
    return e;
}

} // namespace

FunctionTable commonFunctions()
{
    // The numbers are the fewest and the most arguments. The emitters index their arguments
    // without checking, so a minimum must cover the highest index read unconditionally: nvl2 reads
    // args[2] and needs 3. Each call builds a new table, which a target can extend or override
    // without changing another's.
    return FunctionTable {
        {QStringLiteral("NVL"), {2, 2, nvl}},
        {QStringLiteral("NVL2"), {3, 3, nvl2}},
        {QStringLiteral("COALESCE"), {2, 255, coalesce}},
        {QStringLiteral("DECODE"), {3, 255, decode}},
        {QStringLiteral("UPPER"), {1, 1, upperLower}},
        {QStringLiteral("LOWER"), {1, 1, upperLower}},
        {QStringLiteral("LTRIM"), {1, 2, trimmed}},
        {QStringLiteral("RTRIM"), {1, 2, trimmed}},
        {QStringLiteral("TRIM"), {1, 1, trimmed}},
        {QStringLiteral("REPLACE"), {2, 3, replace}},
        {QStringLiteral("CONCAT"), {2, 2, concat}},
    };
}

} // namespace db::sql
