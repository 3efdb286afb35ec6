// What the gateway's SQLite functions share: arguments read and results
// written in Oracle's terms, day numbers split into date and time, and each
// group's list of functions (functions_arithmetic, functions_number,
// functions_date, functions_text) that registerFunctions() adds to a
// connection.

#include "db/handle_p.h"
#include "db/sqlite/sqlite_p.h"

#include <QDate>
#include <QString>

#include <span>

#include <sqlite3.h>

namespace db::sql::fn {

struct Def
{
    const char *name;
    int args;
    void (*fn)(sqlite3_context *, int, sqlite3_value **);
    bool deterministic;
};

std::span<const Def> numberFunctions();
std::span<const Def> arithmeticFunctions();
std::span<const Def> dateFunctions();
std::span<const Def> textFunctions();

kevra_db_handle &handleOf(sqlite3_context *ctx);
QString textArg(sqlite3_value *v);

inline bool isNull(sqlite3_value *v)
{
    return sqlite3_value_type(v) == SQLITE_NULL;
}

bool anyNull(int argc, sqlite3_value **argv);

// Text as the result; the empty string is NULL, as in Oracle.
void resultText(sqlite3_context *ctx, const QString &text);
// The error "ORA-<code>: <text>" as the result.
void oraError(sqlite3_context *ctx, int code, const char *text);

// A number argument: numbers as they are, text read as Oracle reads it
// (ORA-01722 as the result when it is no number).
bool numberArg(sqlite3_context *ctx, sqlite3_value *v, double &out);
// The same for an argument that may be NULL: false when the call's result
// is already set (NULL for NULL, or the error).
bool numberOrNull(sqlite3_context *ctx, sqlite3_value *v, double &out);
// A whole number as an integer, any other as a real.
void resultNumber(sqlite3_context *ctx, double d);

// A day number (days since 1899-12-30 with the time as fraction) as a
// date and the seconds of its day, and back.
struct Parts
{
    QDate date;
    int seconds = 0;
};
Parts split(double days);
double join(const QDate &date, int seconds);

// Text read as an Oracle number, exactly, as the result (ORA-01722 when it
// is no number); functions_arithmetic.
void resultNumberOfText(sqlite3_context *ctx, const QString &text);

// The session's date format (NLS_DATE_FORMAT), DD/MM/YYYY by default.
QString nlsDateFormat(kevra_db_handle &h);
// A day number through an Oracle date format model.
QString formatDate(double days, const QString &format);

// A number as Oracle writes it without a format model.
QString numberText(double d);

} // namespace db::sql::fn
