// SQL functions the gateway adds to every connection: the routine helpers
// (gw_raise, session variables, user, clock) here, and the Oracle functions
// that SQLite lacks in functions_number, functions_date and functions_text.
// The common ones (NVL, DECODE, TRUNC of a date, ||) are rewritten to native
// expressions instead, so they cost nothing per row.

#include "db/sqlite/functions_p.h"

#include "core/convert.h"
#include "db/sqlite/value_p.h"

#include <cmath>
#include <cstdlib>

namespace db::sql {

// Keeps SQLite's own type. An integer must become a LongLong here, because resultVariant tests for
// that type id and turns one it does not list into NULL.
QVariant valueOf(sqlite3_value *v)
{
    switch (sqlite3_value_type(v)) {
    case SQLITE_INTEGER:
        return QVariant(qlonglong(sqlite3_value_int64(v)));
    case SQLITE_FLOAT:
        return QVariant(sqlite3_value_double(v));
    case SQLITE_TEXT: {
        const char *text = reinterpret_cast<const char *>(sqlite3_value_text(v));
        return QVariant(QString::fromUtf8(text, sqlite3_value_bytes(v)));
    }
    case SQLITE_BLOB: {
        const char *blob = static_cast<const char *>(sqlite3_value_blob(v));
        return QVariant(QByteArray(blob, sqlite3_value_bytes(v)));
    }
    default:
        return QVariant();
    }
}

bool readNumber(const QString &text, double &out)
{
    // Built once, on the first call. The decimal sign is set to a point and grouping is off, so
    // "1.5" reads as 1.5.
    static const core::FormatSettings oracle = [] {
        core::FormatSettings s;
        s.decimalSeparator = QLatin1Char('.');
        s.thousandSeparator = QChar();
        return s;
    }();
    return core::tryStrToFloat(text, out, oracle);
}

namespace fn {

// The user data is the address registerFunctions passed in, so the handle must stay in place for
// as long as SQL can run on the connection.
kevra_db_handle &handleOf(sqlite3_context *ctx)
{
    return *static_cast<kevra_db_handle *>(sqlite3_user_data(ctx));
}

// A NULL reads as an empty string and a number as its digits, so callers that care about NULL test
// for it first.
QString textArg(sqlite3_value *v)
{
    return QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_value_text(v)), sqlite3_value_bytes(v));
}

bool anyNull(int argc, sqlite3_value **argv)
{
    for (int i = 0; i < argc; ++i)
        if (isNull(argv[i]))
            return true;
    return false;
}

void resultText(sqlite3_context *ctx, const QString &text)
{
    if (text.isEmpty()) {
        sqlite3_result_null(ctx); // Oracle: the empty string is NULL
        return;
    }
    const QByteArray utf8 = text.toUtf8();
    // SQLITE_TRANSIENT makes SQLite copy the bytes, which is needed because utf8 dies on return.
    sqlite3_result_text(ctx, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
}

void oraError(sqlite3_context *ctx, int code, const char *text)
{
    // The code is padded to five digits: 1722 gives ORA-01722.
    const QByteArray msg = QStringLiteral("ORA-%1: %2").arg(code, 5, 10, QLatin1Char('0')).arg(QLatin1String(text)).toUtf8();
    sqlite3_result_error(ctx, msg.constData(), int(msg.size()));
}

// On false the error is already set as the result, so the caller just returns. NULL counts as an
// invalid number here; use numberOrNull or anyNull where it should give NULL.
bool numberArg(sqlite3_context *ctx, sqlite3_value *v, double &out)
{
    const int type = sqlite3_value_type(v);
    if (type == SQLITE_INTEGER || type == SQLITE_FLOAT) {
        out = sqlite3_value_double(v);
        return true;
    }
    const bool ok = type == SQLITE_TEXT && readNumber(textArg(v), out);
    if (!ok)
        oraError(ctx, 1722, "invalid number");
    return ok;
}

bool numberOrNull(sqlite3_context *ctx, sqlite3_value *v, double &out)
{
    if (isNull(v)) {
        sqlite3_result_null(ctx);
        return false;
    }
    return numberArg(ctx, v, out);
}

void resultNumber(sqlite3_context *ctx, double d)
{
    // Whole values go back as integers, 4.0 as 4. The bound lies below 2^53, where doubles still
    // hold each whole number exactly and the cast fits; infinity fails it and stays a real.
    if (d == std::floor(d) && std::fabs(d) < 9e15)
        sqlite3_result_int64(ctx, sqlite3_int64(d));
    else
        sqlite3_result_double(ctx, d);
}

namespace {

// Day 0 of the day numbers: 2.0 is 1 January 1900. Stored dates depend on it, and split and join
// must share it.
const QDate epoch(1899, 12, 30);

} // namespace

Parts split(double days)
{
    // floor, not a cast, keeps the time positive before the epoch: -0.25 is day -1 plus 64800
    // seconds, 18:00 on 29 December 1899.
    double whole = std::floor(days);
    int seconds = int(std::lround((days - whole) * 86400.0));
    // Rounding can reach a full day: 0.999999 gives 86400 seconds, which becomes midnight of the
    // next day.
    if (seconds >= 86400) {
        whole += 1;
        seconds -= 86400;
    }
    return Parts {epoch.addDays(qint64(whole)), seconds};
}

double join(const QDate &date, int seconds)
{
    return double(epoch.daysTo(date)) + seconds / 86400.0;
}

namespace {

void fnRaise(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    // The sign is dropped, so -20001 is reported as ORA-20001.
    const int code = std::abs(sqlite3_value_int(argv[0]));
    const QByteArray msg = QStringLiteral("ORA-%1: %2").arg(code, 5, 10, QLatin1Char('0')).arg(textArg(argv[1])).toUtf8();
    sqlite3_result_error(ctx, msg.constData(), int(msg.size()));
}

// Counterpart of valueOf. The default case also serves a session variable that was never set,
// whose QVariant is invalid.
void resultVariant(sqlite3_context *ctx, const QVariant &v)
{
    switch (v.typeId()) {
    case QMetaType::LongLong:
        sqlite3_result_int64(ctx, v.toLongLong());
        return;
    case QMetaType::Double:
        sqlite3_result_double(ctx, v.toDouble());
        return;
    case QMetaType::QString:
    case QMetaType::QByteArray:
        resultText(ctx, v.toString());
        return;
    default:
        sqlite3_result_null(ctx);
    }
}

void fnSessionGet(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    resultVariant(ctx, handleOf(ctx).variables.value(textArg(argv[0]).toUpper()));
}

// Names are upper-cased here and in fnSessionGet, so case does not matter. The stored value is
// also the result.
void fnSessionSet(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    const QVariant value = valueOf(argv[1]);
    handleOf(ctx).variables.insert(textArg(argv[0]).toUpper(), value);
    resultVariant(ctx, value);
}

void fnUser(sqlite3_context *ctx, int, sqlite3_value **)
{
    resultText(ctx, handleOf(ctx).user);
}

void fnSysdate(sqlite3_context *ctx, int, sqlite3_value **)
{
    sqlite3_result_double(ctx, statementClock(handleOf(ctx)));
}

// None is marked deterministic: they raise, or read or change state on the handle, so SQLite must
// not reuse an earlier result.
const Def sessionDefs[] = {
    {"gw_raise", 2, fnRaise, false},
    {"gw_session_get", 1, fnSessionGet, false},
    {"gw_session_set", 2, fnSessionSet, false},
    {"gw_user", 0, fnUser, false},
    {"gw_sysdate", 0, fnSysdate, false},
};

} // namespace

} // namespace fn

void registerFunctions(kevra_db_handle &h)
{
    for (const std::span<const fn::Def> group : {std::span<const fn::Def>(fn::sessionDefs), fn::arithmeticFunctions(), fn::numberFunctions(), fn::dateFunctions(), fn::textFunctions()}) {
        for (const fn::Def &d : group) {
            const int flags = SQLITE_UTF8 | (d.deterministic ? SQLITE_DETERMINISTIC : 0);
            // SQLite keys functions by name and argument count, so one name may be registered with
            // several counts. The handle goes along as user data without a destructor, so SQLite
            // never frees it.
            sqlite3_create_function_v2(sqliteOf(h), d.name, d.args, flags, &h, d.fn, nullptr, nullptr, nullptr);
        }
    }
}

} // namespace db::sql
