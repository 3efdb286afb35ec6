// PostgreSQL text with Oracle's results: KEVRA_PCP.INVENTARIO is
// kevra_pcp.inventario, DATE is timestamp(0) with day arithmetic, numbers
// are numeric (no integer division), the empty string is NULL, stored
// routines are the server's own functions and procedures, and the gateway's
// functions live in the schema kevra_gw (postgresql/20-functions.sql).

#include "db/postgresql/pg_p.h"
#include "db/sql/function_table.h"
#include "db/sql/tokenizer.h"

#include <QRegularExpression>
#include <QSet>
#include <QStringList>

namespace db::sql {

namespace {

// An identifier as PostgreSQL folds an unquoted one: lower case, quoted only
// where it must be.
QString pgIdent(const QString &name)
{
    // The pattern is tested against the lower-cased name, so a name passes only if PostgreSQL
    // would fold it to itself: letters, digits and underscores, not starting with a digit.
    // Anything else, such as a name with a dollar sign or a space, has to be quoted.
    static const QRegularExpression plain(QStringLiteral("^[a-z_][a-z0-9_]*$"));
    // Words the server's grammar keeps for itself. Bare, they would be a syntax error or, like
    // user, mean something other than a column, so a column called USER comes out as "user".
    static const QSet<QString> reserved {
        QStringLiteral("all"), QStringLiteral("analyse"), QStringLiteral("analyze"), QStringLiteral("and"), QStringLiteral("any"),
        QStringLiteral("array"), QStringLiteral("as"), QStringLiteral("asc"), QStringLiteral("both"), QStringLiteral("case"),
        QStringLiteral("cast"), QStringLiteral("check"), QStringLiteral("collate"), QStringLiteral("column"), QStringLiteral("constraint"),
        QStringLiteral("create"), QStringLiteral("current_date"), QStringLiteral("current_role"), QStringLiteral("current_time"),
        QStringLiteral("current_timestamp"), QStringLiteral("current_user"), QStringLiteral("default"), QStringLiteral("deferrable"),
        QStringLiteral("desc"), QStringLiteral("distinct"), QStringLiteral("do"), QStringLiteral("else"), QStringLiteral("end"),
        QStringLiteral("except"), QStringLiteral("false"), QStringLiteral("fetch"), QStringLiteral("for"), QStringLiteral("foreign"),
        QStringLiteral("from"), QStringLiteral("grant"), QStringLiteral("group"), QStringLiteral("having"), QStringLiteral("in"),
        QStringLiteral("initially"), QStringLiteral("intersect"), QStringLiteral("into"), QStringLiteral("lateral"), QStringLiteral("leading"),
        QStringLiteral("limit"), QStringLiteral("localtime"), QStringLiteral("localtimestamp"), QStringLiteral("not"), QStringLiteral("null"),
        QStringLiteral("offset"), QStringLiteral("on"), QStringLiteral("only"), QStringLiteral("or"), QStringLiteral("order"),
        QStringLiteral("placing"), QStringLiteral("primary"), QStringLiteral("references"), QStringLiteral("returning"), QStringLiteral("select"),
        QStringLiteral("session_user"), QStringLiteral("some"), QStringLiteral("symmetric"), QStringLiteral("table"), QStringLiteral("then"),
        QStringLiteral("to"), QStringLiteral("trailing"), QStringLiteral("true"), QStringLiteral("union"), QStringLiteral("unique"),
        QStringLiteral("user"), QStringLiteral("using"), QStringLiteral("variadic"), QStringLiteral("when"), QStringLiteral("where"),
        QStringLiteral("window"), QStringLiteral("with")};
    const QString lower = name.toLower();
    if (plain.match(lower).hasMatch() && !reserved.contains(lower))
        return lower;
    // The quoted form is lower case too, so the quoted and bare spellings of one name reach the
    // same object.
    return quoteIdent(lower);
}

// Supplies the PostgreSQL wording for each piece of a translated statement. Its methods only build
// text and run nothing. The conversions pick their wording from an expression's VType and literal
// flags, so a wrong type on an Ex gives wrong SQL rather than an error here.
class PostgresGenerator : public Generator
{
public:
    explicit PostgresGenerator(kevra_db_handle &h)
        : m_h(h)
    {
    }

    Target target() const override { return Target::PostgreSQL; }

    // The result depends on the connection: a session-private table already copied there resolves
    // to pg_temp, any other to its schema.
    QString tableName(const std::vector<QString> &parts) const override { return postgresTableName(m_h, parts, true); }
    // Unlike tableName this never looks at the session's temporary copies, so DDL names the table
    // in its schema.
    QString ddlName(const QString &schema, const QString &table) const override { return pgIdent(schema) + QLatin1Char('.') + pgIdent(table); }
    // Replaces only the type's word, matched in any letter case. A word without a mapping comes
    // back exactly as it was written.
    QString ddlWord(const QString &word) const override
    {
        const QString upper = word.toUpper();
        if (upper == QLatin1String("NUMBER"))
            return QStringLiteral("numeric");
        if (upper == QLatin1String("VARCHAR2") || upper == QLatin1String("NVARCHAR2"))
            return QStringLiteral("varchar");
        // Oracle's DATE holds whole seconds, hence precision 0. A plain timestamp would keep
        // fractions of a second and make equal-looking dates differ.
        if (upper == QLatin1String("DATE"))
            return QStringLiteral("timestamp(0)");
        if (upper == QLatin1String("CLOB"))
            return QStringLiteral("text");
        return word;
    }
    QString unknownColumn(const QString &oracleName) const override { return pgIdent(oracleName); }
    // The row's physical place: opaque text, as Oracle's ROWID is.
    QString rowid(const QString &alias) const override { return QStringLiteral("CAST(") + alias + QStringLiteral(".ctid AS text)"); }
    // One row with one column. The name is quoted because PostgreSQL would otherwise fold it to
    // lower case. The text has no alias of its own.
    QString dual() const override { return QStringLiteral("(SELECT 'X' AS \"DUMMY\")"); }
    QString parenthesizedQuery(const QString &inner) const override
    {
        // The counter gives each wrapped query its own alias, GW_QUERY_1, then GW_QUERY_2, so that
        // nested ones don't share a name.
        return QStringLiteral("SELECT * FROM (") + inner + QStringLiteral(") AS \"GW_QUERY_%1\"").arg(++m_queries);
    }

    QString bind(int index) const override { return QStringLiteral("$%1").arg(index); }
    // The time comes from a function call inside the statement, see sysdate, and so takes up no
    // bind position.
    bool clockIsBound() const override { return false; }
    QString sysdate() const override { return QStringLiteral("kevra_gw.sysdate()"); }
    QString user() const override { return QStringLiteral("kevra_gw.usuario()"); }
    // ISO order is read the same way under any DateStyle setting of the server. The value is
    // midnight: 5 March 2024 gives CAST('2024-03-05' AS timestamp(0)).
    QString dateLiteral(const QDate &date) const override
    {
        return QStringLiteral("CAST('") + date.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral("' AS timestamp(0))");
    }

    // Text, string literals and a literal NULL need no conversion. Dates and numbers go through
    // their own gateway function, and an expression of unknown type is left to kevra_gw.as_text to
    // sort out on the server.
    QString asText(const Ex &e) const override
    {
        if (e.type == VType::Text || e.nullLiteral || e.stringLiteral)
            return e.sql;
        if (e.type == VType::Date)
            return QStringLiteral("kevra_gw.date_text(") + e.sql + QLatin1Char(')');
        if (e.type == VType::Number)
            return QStringLiteral("kevra_gw.number_text(") + e.sql + QLatin1Char(')');
        return QStringLiteral("kevra_gw.as_text(") + e.sql + QLatin1Char(')');
    }
    // Dates pass through unconverted, so date arithmetic has to be settled before this is called,
    // as add does. Text and expressions of unknown type are converted on the server by
    // kevra_gw.num.
    QString asNumber(const Ex &e) const override
    {
        if (e.type == VType::Number || e.type == VType::Date || e.nullLiteral)
            return e.sql;
        return QStringLiteral("kevra_gw.num(") + e.sql + QLatin1Char(')');
    }
    QString textAsDate(const QString &sql) const override { return QStringLiteral("kevra_gw.to_date(") + sql + QLatin1Char(')'); }
    // With || PostgreSQL returns NULL as soon as one side is NULL, where Oracle ignores the NULL
    // side. Wrapping an operand this way makes it count as empty text.
    QString emptyIfNull(const QString &sql) const override { return QStringLiteral("coalesce(") + sql + QStringLiteral(", '')"); }
    // The server's LIKE takes the backslash as its escape unless told otherwise.
    QString likeWithoutEscape() const override { return QStringLiteral(" ESCAPE ''"); }
    // True when both sides are NULL and false when just one is, where a plain = would give NULL.
    // No parentheses are added around the comparison.
    QString nullSafeEquals(const QString &a, const QString &b) const override { return a + QStringLiteral(" IS NOT DISTINCT FROM ") + b; }

    // Dates move by days (fractions are hours, minutes, seconds, kept to the
    // second); date minus date is days with their fraction.
    QString add(const Ex &l, const Ex &r, bool plus, VType type) const override
    {
        // Subtracting two timestamps yields an interval, not a number. Its seconds divided by
        // 86400 give days: 36 hours are 129600 seconds, so 1.5.
        if (!plus && l.type == VType::Date && r.type == VType::Date)
            return QStringLiteral("(EXTRACT(EPOCH FROM (") + l.sql + QStringLiteral(" - ") + r.sql + QStringLiteral(")) / 86400)");
        // The inequality holds when exactly one side is a date. The date may stand on either side
        // of a plus, so the two are told apart here before the text is built.
        if (type == VType::Date && (l.type == VType::Date) != (r.type == VType::Date)) {
            const Ex &date = l.type == VType::Date ? l : r;
            const Ex &days = l.type == VType::Date ? r : l;
            // The number scales a one-day interval, so 0.5 adds 12 hours. The outer cast rounds
            // the result to whole seconds and keeps it the type that DATE maps to.
            return QStringLiteral("CAST(") + date.sql + (plus ? QStringLiteral(" + ") : QStringLiteral(" - ")) + asNumber(days) + QStringLiteral(" * INTERVAL '1 day' AS timestamp(0))");
        }
        return numberAdd(l, r, plus);
    }
    // The server types a whole literal as an integer, and integers overflow
    // where NUMBER does not: in + - * it is a numeric.
    QString arithmeticOperand(const Ex &e) const override
    {
        // A literal with a point or an exponent is numeric already. Without the cast, 2147483647 +
        // 1 would fail as out of range for integer.
        if (e.numberLiteral && !e.sql.contains(QLatin1Char('.')) && !e.sql.contains(QLatin1Char('e'), Qt::CaseInsensitive))
            return QStringLiteral("CAST(") + e.sql + QStringLiteral(" AS numeric)");
        return asNumber(e);
    }
    QString divide(const Ex &l, const Ex &r) const override
    {
        // Casting the left side is enough to make the whole division numeric: 7 / 2 as integers
        // would be 3, with the cast it is 3.5.
        return QStringLiteral("(CAST(") + asNumber(l) + QStringLiteral(" AS numeric) / ") + asNumber(r) + QLatin1Char(')');
    }

    bool inlinesRoutines() const override { return false; }
    QString routineCall(const QString &oracleName, const std::vector<QString> &args) const override
    {
        // The name must carry its schema. Without a dot postgresRoutineName returns two empty
        // strings, and the call would have no usable name.
        const auto [schema, name] = postgresRoutineName(oracleName.toUpper());
        return callText(pgIdent(schema) + QLatin1Char('.') + pgIdent(name), args);
    }

    const FunctionTable &functions() const override;

private:
    // Not owned. The handle must outlive the generator, because tableName reads its connection on
    // each call.
    kevra_db_handle &m_h;
    // Mutable because parenthesizedQuery is const yet has to advance it. The numbering belongs to
    // this generator alone.
    mutable int m_queries = 0;
};

// For the server functions whose count or position parameter is an integer and won't take a
// numeric. The trunc comes before the cast because a cast by itself rounds: 2.7 must become 2, not
// 3. A value outside the integer range raises an error on the server.
QString asInteger(const Generator &g, const Ex &e)
{
    if (e.numberLiteral && !e.sql.contains(QLatin1Char('.')))
        return e.sql;
    return QStringLiteral("CAST(trunc(") + g.asNumber(e) + QStringLiteral(") AS integer)");
}

// Wraps finished SQL as an expression. Only text and type are set, so the result isn't marked as a
// literal and later conversions treat it as computed.
Ex typed(const QString &sql, VType type)
{
    Ex e;
    e.sql = sql;
    e.type = type;
    return e;
}

// Shared by dates and numbers, so the form is chosen from the arguments. Like the other handlers
// here it reads args by position without checking the count, and relies on the limits given in the
// function table.
Ex trunc(const Generator &g, const QString &, const std::vector<Ex> &args)
{
    // A string literal as second argument can only be a date unit, so TRUNC(x, 'MM') is taken as a
    // date even when the type of x is unknown.
    const bool date = args[0].type == VType::Date || (args.size() == 2 && args[1].stringLiteral);
    if (date) {
        // Without a unit Oracle cuts to midnight, which date_trunc does directly. The cast
        // restores the type that DATE maps to.
        if (args.size() == 1)
            return typed(QStringLiteral("CAST(date_trunc('day', ") + args[0].sql + QStringLiteral(") AS timestamp(0))"), VType::Date);
        return typed(callText(QStringLiteral("kevra_gw.trunc_date"), sqlOf(args)), VType::Date);
    }
    std::vector<QString> a {g.asNumber(args[0])};
    // The number of places must be an integer, since PostgreSQL's two-argument trunc takes no
    // numeric there.
    if (args.size() == 2)
        a.push_back(asInteger(g, args[1]));
    return typed(callText(QStringLiteral("trunc"), a), VType::Number);
}

// Only the first argument's type selects the date form here. Numbers use the server's round on
// numeric, which takes halves away from zero as Oracle does: 2.5 becomes 3.
Ex round(const Generator &g, const QString &, const std::vector<Ex> &args)
{
    if (args[0].type == VType::Date)
        return typed(callText(QStringLiteral("kevra_gw.round_date"), sqlOf(args)), VType::Date);
    std::vector<QString> a {g.asNumber(args[0])};
    if (args.size() == 2)
        a.push_back(asInteger(g, args[1]));
    return typed(callText(QStringLiteral("round"), a), VType::Number);
}

Ex initcap(const Generator &g, const QString &, const std::vector<Ex> &args)
{
    return typed(callText(QStringLiteral("initcap"), {g.asText(args[0])}), VType::Text);
}

// True for a literal that the server will type as an integer: 12 qualifies, 1.5 and 1e3 do not.
bool wholeLiteral(const Ex &e)
{
    return e.numberLiteral && !e.sql.contains(QLatin1Char('.')) && !e.sql.contains(QLatin1Char('e'), Qt::CaseInsensitive);
}

// SUBSTR(s, 0, n) is SUBSTR(s, 1, n); a negative start counts from the end
// (kevra_gw.substr); nothing is NULL.
Ex substr(const Generator &g, const QString &, const std::vector<Ex> &args)
{
    // When the positions are whole literals the start is known now, and the server's own substr
    // will do once a start of 0 has become 1. Computed positions can be zero or negative at run
    // time and go to kevra_gw.substr below.
    if (wholeLiteral(args[1]) && (args.size() == 2 || wholeLiteral(args[2]))) {
        std::vector<QString> a {g.asText(args[0]), args[1].sql == QLatin1String("0") ? QStringLiteral("1") : args[1].sql};
        if (args.size() == 3)
            a.push_back(args[2].sql);
        // A start beyond the end gives '' in PostgreSQL but NULL in Oracle: SUBSTR('ABC', 5, 2)
        // becomes nullif(substr('ABC', 5, 2), '').
        return typed(QStringLiteral("nullif(") + callText(QStringLiteral("substr"), a) + QStringLiteral(", '')"), VType::Text);
    }
    std::vector<QString> a {g.asText(args[0]), g.asNumber(args[1])};
    if (args.size() == 3)
        a.push_back(g.asNumber(args[2]));
    return typed(callText(QStringLiteral("kevra_gw.substr"), a), VType::Text);
}

// NULL when any argument is NULL, as Oracle's (PostgreSQL's skip NULLs).
Ex greatestLeast(const Generator &g, const QString &name, const std::vector<Ex> &args)
{
    // With one argument the value is its own greatest and least, and NULL stays NULL, so no test
    // is needed.
    if (args.size() == 1)
        return typed(args[0].sql, args[0].type);
    QStringList nulls;
    for (const Ex &a : args)
        nulls << a.sql + QStringLiteral(" IS NULL");
    // GREATEST(a, b) becomes (CASE WHEN a IS NULL OR b IS NULL THEN NULL ELSE greatest(a, b) END).
    // Each argument's text therefore appears twice. The values are brought to the first argument's
    // type, which is also the type of the result.
    return typed(QStringLiteral("(CASE WHEN ") + nulls.join(QStringLiteral(" OR ")) + QStringLiteral(" THEN NULL ELSE ") + callText(name.toLower(), asTypeOfFirst(g, args)) + QStringLiteral(" END)"),
                 args[0].type);
}

// A date format model with Oracle's FM, which holds from where it stands to
// the next FM, in the server's terms, where FM reaches only the element
// after it: each element in its reach gets an FM of its own.
QString serverDateModel(const QString &model)
{
    // The first match wins, so a longer element must stand before any that begins it: YYYY before
    // YY, MONTH before MON, HH24 before HH, DDD before DD before D.
    static const char *const elements[] = {"YYYY", "YYY", "RRRR", "RR", "YY", "MONTH", "MON", "MM", "DDD", "DAY", "DD", "DY", "D",
                                           "HH24", "HH12", "HH", "MI", "SS", "AM", "PM", "Q", "WW", "IW", "W", "J", "Y"};
    // Used only for matching. The output is copied from the model itself, because the letter case
    // of an element such as Month or MONTH decides the case of the result.
    const QString upper = model.toUpper();
    QString out;
    bool fm = false;
    qsizetype i = 0;
    while (i < model.size()) {
        // Quoted text is copied whole, so an FM or a DD inside it is neither a switch nor an
        // element. A quote that is never closed runs to the end of the model.
        if (model.at(i) == QLatin1Char('"')) {
            const qsizetype end = model.indexOf(QLatin1Char('"'), i + 1);
            const qsizetype next = end < 0 ? model.size() : end + 1;
            out += model.mid(i, next - i);
            i = next;
            continue;
        }
        // Each FM flips the state and is dropped; the ones the server needs are written back in
        // front of the elements.
        if (upper.mid(i, 2) == QLatin1String("FM")) {
            fm = !fm;
            i += 2;
            continue;
        }
        // What matches no element, such as a separator, is copied one character at a time.
        qsizetype length = 1;
        bool element = false;
        for (const char *e : elements) {
            const QLatin1String name(e);
            if (upper.mid(i, name.size()) == name) {
                length = name.size();
                element = true;
                break;
            }
        }
        // FMDD/MM/YYYY comes out as FMDD/FMMM/FMYYYY. In FMDD FMMONTH the second FM switches the
        // effect off, so the result is FMDD MONTH.
        if (element && fm)
            out += QStringLiteral("FM");
        out += model.mid(i, length);
        i += length;
    }
    return out;
}

Ex toChar(const Generator &g, const QString &, const std::vector<Ex> &args)
{
    if (args[0].type == VType::Date) {
        // A missing model is passed as NULL, so the same two-argument date_text serves both forms.
        QString model = args.size() == 2 ? args[1].sql : QStringLiteral("NULL");
        // Only a literal can be rewritten at this point; a model held in a column or a bind goes
        // to the server unchanged. The outer quotes are cut off and doubled quotes made single
        // before the rewrite, and quoteString puts them back.
        if (args.size() == 2 && args[1].stringLiteral && model.contains(QLatin1String("FM"), Qt::CaseInsensitive))
            model = quoteString(serverDateModel(model.mid(1, model.size() - 2).replace(QLatin1String("''"), QLatin1String("'"))));
        return typed(callText(QStringLiteral("kevra_gw.date_text"), {args[0].sql, model}), VType::Text);
    }
    // With a format, whatever isn't known to be a date is read as a number. Without one, TO_CHAR
    // is simply the conversion to text.
    if (args.size() == 2)
        return typed(callText(QStringLiteral("kevra_gw.number_text"), {g.asNumber(args[0]), g.asText(args[1])}), VType::Text);
    return typed(g.asText(args[0]), VType::Text);
}

Ex length(const Generator &g, const QString &, const std::vector<Ex> &args)
{
    return typed(callText(QStringLiteral("length"), {g.asText(args[0])}), VType::Number);
}

Ex instr(const Generator &g, const QString &, const std::vector<Ex> &args)
{
    std::vector<QString> a {g.asText(args[0]), g.asText(args[1])};
    // The optional third and fourth arguments are positions and counts, so they are read as
    // numbers.
    for (size_t i = 2; i < args.size(); ++i)
        a.push_back(g.asNumber(args[i]));
    return typed(callText(QStringLiteral("kevra_gw.instr"), a), VType::Number);
}

// A numeric function of PostgreSQL or kevra_gw with Oracle's name and
// arguments read as numbers.
Ex numeric(const Generator &g, const QString &name, const std::vector<Ex> &args)
{
    // Each name that functions() registers with this handler needs an entry here; a missing one
    // would yield a call without a function name. MOD has a gateway version because PostgreSQL's
    // raises an error on a zero divisor where Oracle returns the dividend.
    static const QHash<QString, QString> names {
        {QStringLiteral("ABS"), QStringLiteral("abs")},
        {QStringLiteral("SIGN"), QStringLiteral("sign")},
        {QStringLiteral("MOD"), QStringLiteral("kevra_gw.mod")},
        {QStringLiteral("POWER"), QStringLiteral("power")},
        {QStringLiteral("SQRT"), QStringLiteral("kevra_gw.sqrt")},
        {QStringLiteral("CEIL"), QStringLiteral("ceil")},
        {QStringLiteral("FLOOR"), QStringLiteral("floor")},
        {QStringLiteral("TO_NUMBER"), QStringLiteral("kevra_gw.num")},
    };
    std::vector<QString> a;
    // TO_NUMBER takes the raw text because its target is kevra_gw.num itself. Through asNumber a
    // text argument would be wrapped in that function twice.
    for (const Ex &arg : args)
        a.push_back(name == QLatin1String("TO_NUMBER") ? arg.sql : g.asNumber(arg));
    return typed(callText(names.value(name), a), VType::Number);
}

Ex toDate(const Generator &g, const QString &, const std::vector<Ex> &args)
{
    // A value that is a date already is returned as it stands, and any format model is ignored.
    if (args[0].type == VType::Date)
        return typed(args[0].sql, VType::Date);
    std::vector<QString> a {g.asText(args[0])};
    if (args.size() == 2)
        a.push_back(args[1].sql);
    return typed(callText(QStringLiteral("kevra_gw.to_date"), a), VType::Date);
}

Ex dateFunction(const Generator &g, const QString &name, const std::vector<Ex> &args)
{
    if (name == QLatin1String("ADD_MONTHS"))
        return typed(callText(QStringLiteral("kevra_gw.add_months"), {args[0].sql, g.asNumber(args[1])}), VType::Date);
    if (name == QLatin1String("LAST_DAY"))
        return typed(callText(QStringLiteral("kevra_gw.last_day"), {args[0].sql}), VType::Date);
    // MONTHS_BETWEEN is whatever is left after the tests above, so another function given to this
    // handler needs a branch of its own before this line.
    return typed(callText(QStringLiteral("kevra_gw.months_between"), sqlOf(args)), VType::Number);
}

Ex pad(const Generator &g, const QString &name, const std::vector<Ex> &args)
{
    std::vector<QString> a {g.asText(args[0]), asInteger(g, args[1])};
    if (args.size() == 3)
        a.push_back(g.asText(args[2]));
    // LPAD and RPAD exist under the same names on the server. A width of 0 gives '' there, which
    // nullif turns into Oracle's NULL.
    return typed(QStringLiteral("nullif(") + callText(name.toLower(), a) + QStringLiteral(", '')"), VType::Text);
}

Ex chr(const Generator &g, const QString &, const std::vector<Ex> &args)
{
    return typed(callText(QStringLiteral("chr"), {asInteger(g, args[0])}), VType::Text);
}

Ex ascii(const Generator &g, const QString &, const std::vector<Ex> &args)
{
    return typed(callText(QStringLiteral("ascii"), {g.asText(args[0])}), VType::Number);
}

// Built once, on first use, and shared by all generators. That works because the handlers hold no
// state and receive the generator as an argument. The two numbers of an entry are the fewest and
// most arguments its handler can read.
const FunctionTable &PostgresGenerator::functions() const
{
    static const FunctionTable table = [] {
        FunctionTable t = targetFunctions({trunc, round, initcap, substr, greatestLeast, toChar});
        t.insert(QStringLiteral("LENGTH"), {1, 1, length});
        t.insert(QStringLiteral("INSTR"), {2, 4, instr});
        t.insert(QStringLiteral("ABS"), {1, 1, numeric});
        t.insert(QStringLiteral("SIGN"), {1, 1, numeric});
        t.insert(QStringLiteral("MOD"), {2, 2, numeric});
        t.insert(QStringLiteral("POWER"), {2, 2, numeric});
        t.insert(QStringLiteral("SQRT"), {1, 1, numeric});
        t.insert(QStringLiteral("CEIL"), {1, 1, numeric});
        t.insert(QStringLiteral("FLOOR"), {1, 1, numeric});
        t.insert(QStringLiteral("TO_NUMBER"), {1, 1, numeric});
        t.insert(QStringLiteral("TO_DATE"), {1, 2, toDate});
        t.insert(QStringLiteral("ADD_MONTHS"), {2, 2, dateFunction});
        t.insert(QStringLiteral("LAST_DAY"), {1, 1, dateFunction});
        t.insert(QStringLiteral("MONTHS_BETWEEN"), {2, 2, dateFunction});
        t.insert(QStringLiteral("LPAD"), {2, 3, pad});
        t.insert(QStringLiteral("RPAD"), {2, 3, pad});
        t.insert(QStringLiteral("CHR"), {1, 1, chr});
        t.insert(QStringLiteral("ASCII"), {1, 1, ascii});
        return t;
    }();
    return table;
}

} // namespace

// The dotted name is compared exactly with the list of session tables, which is in upper case, so
// the parts must arrive in upper case to match. KEVRA and KEVRA_SESSION then give
// pg_temp.kevra__kevra_session, with the schema kept in the name so that equal table names from
// two schemas stay apart.
QString postgresTableName(const kevra_db_handle &h, const std::vector<QString> &parts, bool quoted)
{
    const QString oracle = QStringList(parts.begin(), parts.end()).join(QLatin1Char('.'));
    // With quoted set, a part gets quotes only where pgIdent finds them necessary; otherwise each
    // part goes through quoteIdent in lower case.
    auto ident = [quoted](const QString &name) { return quoted ? pgIdent(name) : quoteIdent(name.toLower()); };
    if (pg::connection(h).sessionTables.contains(oracle))
        return QStringLiteral("pg_temp.") + ident(QStringList(parts.begin(), parts.end()).join(QStringLiteral("__")));
    QStringList out;
    for (const QString &p : parts)
        out << ident(p);
    return out.join(QLatin1Char('.'));
}

// The first part is the schema and the rest are joined by two underscores, since PostgreSQL has no
// packages: KEVRA_PCP.PKG.FN gives kevra_pcp and pkg__fn. A name without a dot gives two empty
// strings.
std::pair<QString, QString> postgresRoutineName(const QString &oracleName)
{
    const QStringList parts = oracleName.split(QLatin1Char('.'));
    if (parts.size() < 2)
        return {};
    return {parts.front().toLower(), parts.mid(1).join(QStringLiteral("__")).toLower()};
}

std::unique_ptr<Generator> makePostgresGenerator(kevra_db_handle &h)
{
    return std::make_unique<PostgresGenerator>(h);
}

} // namespace db::sql
