// SQLite text: tables as SCHEMA__TABLE, dates as day numbers, the gateway's
// gw_* functions (functions.cpp) where SQLite lacks Oracle's, stored
// routines inlined from their SQL bodies.

#include "db/sql/bind_slots.h"
#include "db/sql/function_table.h"
#include "db/sql/tokenizer.h"

#include <QStringList>

namespace db::sql {

namespace {

// Writes the SQLite spelling of each construct as a piece of SQL text. An Ex carries such a piece
// with its type, and asText() and asNumber() use that type to wrap the piece in a converting gw_*
// call only where one is needed. A wrong type on an Ex therefore shows up as a missing conversion,
// not as an error here.
class SqliteGenerator : public Generator
{
public:
    Target target() const override { return Target::SQLite; }
    // SQLite carries a column's value from a "column = constant" term into
    // the other terms that name it; see db/sql/rewrite.cpp.
    bool constantColumnsRight() const override { return true; }

    // The parts are joined before quoting, so HR and EMP become the one identifier HR__EMP and not
    // a schema-qualified name. ddlName() has to build the same name, or statements would miss the
    // tables that were created.
    QString tableName(const std::vector<QString> &parts) const override
    {
        return quoteIdent(QStringList(parts.begin(), parts.end()).join(QStringLiteral("__")));
    }
    QString ddlName(const QString &schema, const QString &table) const override { return quoteIdent(schema + QStringLiteral("__") + table); }
    QString unknownColumn(const QString &oracleName) const override { return quoteIdent(oracleName); }
    QString rowid(const QString &alias) const override { return alias + QStringLiteral(".rowid"); }
    QString dual() const override { return QStringLiteral("(SELECT 'X' AS \"DUMMY\")"); }
    QString parenthesizedQuery(const QString &inner) const override { return QStringLiteral("SELECT * FROM (") + inner + QLatin1Char(')'); }

    // Numbered parameters let one value appear several times in a statement. asNumber() compares
    // against this exact text to recognise a bare bind variable.
    QString bind(int index) const override { return QStringLiteral("?%1").arg(index); }
    bool clockIsBound() const override { return true; }
    QString sysdate() const override { return QString(); }
    QString user() const override { return QString(); }
    // Day 0 is 1899-12-30, so 1900-01-01 is written as 2 and earlier dates are negative. split()
    // and join() of the gw_* functions count from the same day.
    QString dateLiteral(const QDate &date) const override { return QString::number(QDate(1899, 12, 30).daysTo(date)); }

    // A date is stored as a day number and would otherwise read as one. A computed number goes
    // through gw_number_text for Oracle's spelling, .5 and not 0.5; a plain number column is left
    // as it is.
    QString asText(const Ex &e) const override
    {
        if (e.type == VType::Date)
            return QStringLiteral("gw_date_text(") + e.sql + QLatin1Char(')');
        if (e.type == VType::Number && !e.plainColumn)
            return QStringLiteral("gw_number_text(") + e.sql + QLatin1Char(')');
        return e.sql;
    }
    // Text is read as a number (ORA-01722 when it is not one). Numbers and
    // dates pass unchanged, so typed columns cost nothing; a bind variable
    // is converted once, when it is bound, instead of on every row.
    QString asNumber(const Ex &e) const override
    {
        if (e.type == VType::Number || e.type == VType::Date || e.nullLiteral)
            return e.sql;
        // The text must be the placeholder itself, since an expression built around a bind
        // variable still needs its own conversion. Slot 0 means there is no converted copy, and
        // the value then goes through gw_num like other text.
        if (e.bind && numberSlots && e.sql == bind(e.bind)) {
            if (const int slot = numberSlots->numberSlot(e.bind))
                return bind(slot);
        }
        return QStringLiteral("gw_num(") + e.sql + QLatin1Char(')');
    }
    QString textAsDate(const QString &sql) const override { return QStringLiteral("gw_to_date(") + sql + QLatin1Char(')'); }
    QString emptyIfNull(const QString &sql) const override { return QStringLiteral("ifnull(") + sql + QStringLiteral(", '')"); }
    // IS gives true for two NULLs and false for one, where = would give NULL.
    QString nullSafeEquals(const QString &a, const QString &b) const override { return a + QStringLiteral(" IS ") + b; }

    // NUMBER's arithmetic is decimal (functions_arithmetic.cpp); a date is a
    // day number and moves by days natively.
    const char *numberFunction(char op) const override
    {
        // Whatever is neither plus nor minus is taken as multiplication; division has its own path
        // in divide().
        return op == '+' ? "gw_add" : op == '-' ? "gw_sub"
                                                : "gw_mul";
    }
    QString add(const Ex &l, const Ex &r, bool plus, VType type) const override
    {
        // One date among the operands is enough for native arithmetic, even if the result is a
        // number: date minus date is a plain difference in days.
        if (type != VType::Date && l.type != VType::Date && r.type != VType::Date)
            return numberAdd(l, r, plus);
        return QLatin1Char('(') + asNumber(l) + (plus ? QStringLiteral(" + ") : QStringLiteral(" - ")) + asNumber(r) + QLatin1Char(')');
    }
    QString divide(const Ex &l, const Ex &r) const override
    {
        // SQLite's own / drops the fraction between integers, so 1 / 2 would be 0.
        return callText(QStringLiteral("gw_div"), {asNumber(l), asNumber(r)});
    }
    // A whole number beyond 64 bits is carried as the text of its digits,
    // which the arithmetic reads exactly; SQLite would make it a real.
    QString numberLiteral(const QString &text) const override
    {
        // 9223372036854775807 still fits and stays a literal; 9223372036854775808 does not and is
        // quoted. Text with a point or an exponent fails the conversion too, but is passed on as a
        // real.
        bool fits = false;
        text.toLongLong(&fits);
        if (fits || text.contains(QLatin1Char('.')) || text.contains(QLatin1Char('e'), Qt::CaseInsensitive))
            return text;
        return quoteString(text);
    }

    bool inlinesRoutines() const override { return true; }
    QString routineCall(const QString &, const std::vector<QString> &) const override { return QString(); }

    const FunctionTable &functions() const override;
};

Ex trunc(const Generator &g, const QString &, const std::vector<Ex> &args)
{
    Ex e;
    // A string literal as second argument is a format such as 'MM', which marks the call as a date
    // truncation even when the first argument's type does not say so.
    const bool date = args[0].type == VType::Date || (args.size() == 2 && args[1].stringLiteral);
    // A day number truncates down (days before 1899-12-30 are negative); a
    // number toward zero.
    if (args.size() == 1 && date)
        e.sql = callText(QStringLiteral("floor"), {args[0].sql});
    else if (args.size() == 1)
        e.sql = QStringLiteral("CAST(") + g.asNumber(args[0]) + QStringLiteral(" AS INTEGER)");
    else
        e.sql = callText(date ? QStringLiteral("gw_trunc_date") : QStringLiteral("gw_trunc"), sqlOf(args));
    e.type = date ? VType::Date : VType::Number;
    return e;
}

Ex round(const Generator &g, const QString &, const std::vector<Ex> &args)
{
    Ex e;
    if (args[0].type == VType::Date) {
        e.sql = callText(QStringLiteral("gw_round_date"), sqlOf(args));
        e.type = VType::Date;
    } else {
        // gw_round is registered for one and two arguments, and without the second it rounds to a
        // whole number. It works on the decimal digits, so ROUND(1.005, 2) is 1.01.
        std::vector<QString> a;
        for (const Ex &arg : args)
            a.push_back(g.asNumber(arg));
        e.sql = callText(QStringLiteral("gw_round"), a);
        e.type = VType::Number;
    }
    return e;
}

Ex initcap(const Generator &g, const QString &, const std::vector<Ex> &args)
{
    Ex e;
    e.sql = callText(QStringLiteral("gw_initcap"), {g.asText(args[0])});
    e.type = VType::Text;
    return e;
}

// SUBSTR(s, 0, n) is SUBSTR(s, 1, n).
Ex substr(const Generator &g, const QString &, const std::vector<Ex> &args)
{
    Ex e;
    // SQLite's substr('ABC', 0, 2) gives only 'A', because position 0 uses up one character of the
    // length.
    std::vector<QString> a {g.asText(args[0]), args[1].sql == QLatin1String("0") ? QStringLiteral("1") : args[1].sql};
    // A length below 1 is NULL in Oracle; SQLite counts it backwards.
    if (args.size() == 3) {
        const bool literal = args[2].numberLiteral;
        if (literal && args[2].sql.toDouble() < 1) {
            e.sql = QStringLiteral("NULL");
            e.type = VType::Text;
            return e;
        }
        // A length known only at run time is raised to at least 0. That yields an empty string,
        // which the nullif below turns into NULL, the same answer as for the literal case above.
        a.push_back(literal ? args[2].sql : callText(QStringLiteral("max"), {args[2].sql, QStringLiteral("0")}));
    }
    e.sql = QStringLiteral("nullif(") + callText(QStringLiteral("substr"), a) + QStringLiteral(", '')");
    e.type = VType::Text;
    return e;
}

// SQLite's scalar max() and min() are NULL when an argument is, as Oracle's.
Ex greatestLeast(const Generator &g, const QString &name, const std::vector<Ex> &args)
{
    Ex e;
    // A single argument is passed through, because max() and min() with one argument are
    // aggregates in SQLite and would collapse the rows.
    e.sql = args.size() == 1 ? args[0].sql : callText(name == QLatin1String("GREATEST") ? QStringLiteral("max") : QStringLiteral("min"), asTypeOfFirst(g, args));
    e.type = args[0].type;
    return e;
}

Ex toChar(const Generator &, const QString &, const std::vector<Ex> &args)
{
    Ex e;
    // gw_to_char is registered with exactly three arguments, so a missing format is sent as NULL.
    // The value goes in unconverted, and the last argument tells a day number from an ordinary
    // number, which look alike to SQLite.
    e.sql = callText(QStringLiteral("gw_to_char"), {args[0].sql, args.size() == 2 ? args[1].sql : QStringLiteral("NULL"),
                                                    args[0].type == VType::Date ? QStringLiteral("1") : QStringLiteral("0")});
    e.type = VType::Text;
    return e;
}

struct Simple
{
    const char *sqlite;
    VType type;
};

// Keyed by Oracle's name. A function needs an entry both here and in the counts of functions():
// listed only there, simple() would find no SQLite name and write a call without one.
const QHash<QString, Simple> &simpleFunctions()
{
    static const QHash<QString, Simple> simple {
        {QStringLiteral("LENGTH"), {"length", VType::Number}},
        {QStringLiteral("INSTR"), {"gw_instr", VType::Number}},
        {QStringLiteral("ABS"), {"abs", VType::Number}},
        {QStringLiteral("SIGN"), {"gw_sign", VType::Number}},
        {QStringLiteral("MOD"), {"gw_mod", VType::Number}},
        {QStringLiteral("POWER"), {"gw_power", VType::Number}},
        {QStringLiteral("SQRT"), {"gw_sqrt", VType::Number}},
        {QStringLiteral("CEIL"), {"gw_ceil", VType::Number}},
        {QStringLiteral("FLOOR"), {"gw_floor", VType::Number}},
        {QStringLiteral("TO_NUMBER"), {"gw_to_number", VType::Number}},
        {QStringLiteral("TO_DATE"), {"gw_to_date", VType::Date}},
        {QStringLiteral("ADD_MONTHS"), {"gw_add_months", VType::Date}},
        {QStringLiteral("LAST_DAY"), {"gw_last_day", VType::Date}},
        {QStringLiteral("MONTHS_BETWEEN"), {"gw_months_between", VType::Number}},
        {QStringLiteral("LPAD"), {"gw_lpad", VType::Text}},
        {QStringLiteral("RPAD"), {"gw_rpad", VType::Text}},
        {QStringLiteral("CHR"), {"char", VType::Text}},
        {QStringLiteral("ASCII"), {"unicode", VType::Number}},
    };
    return simple;
}

// A function of functions.cpp (or SQLite's) under another name.
Ex simple(const Generator &g, const QString &name, const std::vector<Ex> &args)
{
    const Simple f = simpleFunctions().value(name);
    std::vector<QString> a = sqlOf(args);
    // Only the first argument is the text being worked on. ABS is SQLite's own abs(), which does
    // not reject text that is no number, so its argument is converted first; functions such as
    // gw_mod and gw_sqrt read text as numbers themselves.
    if (f.type == VType::Text || name == QLatin1String("LENGTH") || name == QLatin1String("INSTR"))
        a[0] = g.asText(args[0]);
    else if (name == QLatin1String("ABS"))
        a[0] = g.asNumber(args[0]);
    Ex e;
    e.sql = callText(QString::fromLatin1(f.sqlite), a);
    e.type = f.type;
    return e;
}

const FunctionTable &SqliteGenerator::functions() const
{
    // Built once, on the first call, and shared by all generators afterwards, so the returned
    // reference stays valid.
    static const FunctionTable table = [] {
        FunctionTable t = targetFunctions({trunc, round, initcap, substr, greatestLeast, toChar});
        // The least and the most arguments for each name. They have to agree with the registered
        // functions: INSTR takes 2 to 4 because gw_instr has a row for 2, 3 and 4.
        const std::pair<const char *, std::pair<size_t, size_t>> counts[] = {
            {"LENGTH", {1, 1}}, {"INSTR", {2, 4}}, {"ABS", {1, 1}}, {"SIGN", {1, 1}}, {"MOD", {2, 2}}, {"POWER", {2, 2}}, {"SQRT", {1, 1}}, {"CEIL", {1, 1}}, {"FLOOR", {1, 1}}, {"TO_NUMBER", {1, 1}}, {"TO_DATE", {1, 2}}, {"ADD_MONTHS", {2, 2}}, {"LAST_DAY", {1, 1}}, {"MONTHS_BETWEEN", {2, 2}}, {"LPAD", {2, 3}}, {"RPAD", {2, 3}}, {"CHR", {1, 1}}, {"ASCII", {1, 1}}};
        for (const auto &[name, count] : counts)
            t.insert(QString::fromLatin1(name), {count.first, count.second, simple});
        return t;
    }();
    return table;
}

} // namespace

// The class is local to this source, so callers hold it through the Generator interface and own
// the object.
std::unique_ptr<Generator> makeSqliteGenerator()
{
    return std::make_unique<SqliteGenerator>();
}

} // namespace db::sql
