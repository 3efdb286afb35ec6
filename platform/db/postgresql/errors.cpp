// PostgreSQL failures in Oracle's words, from their SQLSTATE and fields.

#include "db/errors.h"
#include "db/postgresql/pg_p.h"

#include <QRegularExpression>

#include <libpq-fe.h>

namespace db::sql::pg {

namespace {

// Null, which libpq gives for a field the server did not send, becomes an empty string, so callers
// test isEmpty() to see whether a name is there.
QString upperName(const char *name)
{
    return name ? QString::fromUtf8(name).toUpper() : QString();
}

// An identifier taken from a server message, upper case, only when it is
// a plain (possibly qualified) name; never anything that could be a value.
QString identifierIn(const QString &message, const QRegularExpression &pattern)
{
    // One to three dot-separated parts, each of at most 63 characters. A name with a space, a
    // hyphen or a leading digit does not match and is dropped.
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z_][A-Za-z0-9_$#]{0,62}(\\.[A-Za-z_][A-Za-z0-9_$#]{0,62}){0,2}$"));
    const QRegularExpressionMatch m = pattern.match(message);
    if (!m.hasMatch())
        return QString();
    const QString name = m.captured(1);
    if (!plain.match(name).hasMatch())
        return QString();
    // Each part is quoted on its own, as Oracle prints names: app.orders becomes "APP"."ORDERS".
    QStringList parts;
    for (const QString &p : name.split(QLatin1Char('.')))
        parts << QLatin1Char('"') + p.toUpper() + QLatin1Char('"');
    return parts.join(QLatin1Char('.'));
}

// "SCHEMA.CONSTRAINT" of a constraint failure.
QString constraintName(const PGresult *r)
{
    const QString schema = upperName(PQresultErrorField(r, PG_DIAG_SCHEMA_NAME));
    const QString constraint = upperName(PQresultErrorField(r, PG_DIAG_CONSTRAINT_NAME));
    // Without a schema the constraint stands alone, with no leading dot; with neither field the
    // result is empty and the caller's parentheses stay empty.
    return schema.isEmpty() ? constraint : schema + QLatin1Char('.') + constraint;
}

// Tries the states one after another and returns at the first match, as an Oracle error number and
// its text without the "ORA-" prefix. r may be null, which leaves message empty. verb is compared
// as upper case, the form verbOf gives. A state with no branch of its own ends as 600.
std::pair<int, QString> mapState(const QByteArray &state, const PGresult *r, const QString &verb)
{
    const QString message = r ? QString::fromUtf8(PQresultErrorField(r, PG_DIAG_MESSAGE_PRIMARY)) : QString();
    if (state == "23505")
        return {1, QStringLiteral("unique constraint (%1) violated").arg(constraintName(r))};
    if (state == "23502") {
        QStringList parts;
        // The order of the fields is the order of the printed name, as in "APP"."ORDERS"."ID"; a
        // field the server left out is skipped, so no empty quotes or doubled dots appear.
        for (int field : {PG_DIAG_SCHEMA_NAME, PG_DIAG_TABLE_NAME, PG_DIAG_COLUMN_NAME}) {
            const QString part = upperName(PQresultErrorField(r, field));
            if (!part.isEmpty())
                parts << QLatin1Char('"') + part + QLatin1Char('"');
        }
        return {1400, QStringLiteral("cannot insert NULL into (%1)").arg(parts.join(QLatin1Char('.')))};
    }
    if (state == "23503") {
        // The server words the two sides differently; its English words,
        // or else the statement's verb, tell them apart.
        const bool child = message.startsWith(QLatin1String("update or delete")) || (!message.startsWith(QLatin1String("insert or update")) && verb == QLatin1String("DELETE"));
        // The message's wording wins over the verb: "insert or update on table ..." gives 2291
        // even when a DELETE led to it. When neither English opening is there, DELETE gives 2292
        // and any other verb 2291.
        if (child)
            return {2292, QStringLiteral("integrity constraint (%1) violated - child record found").arg(constraintName(r))};
        return {2291, QStringLiteral("integrity constraint (%1) violated - parent key not found").arg(constraintName(r))};
    }
    if (state == "23514")
        return {2290, QStringLiteral("check constraint (%1) violated").arg(constraintName(r))};
    if (state == "42P01" || state == "3F000")
        return {942, QStringLiteral("table or view does not exist")};
    if (state == "42703") {
        // The server quotes a bare column (column "total" does not exist) but not a qualified one
        // (column o.total does not exist), so the quoted form is tried first and a word between
        // blanks second. The second example gives "O"."TOTAL": invalid identifier.
        static const QRegularExpression column(QStringLiteral("\"([^\"]+)\""));
        static const QRegularExpression qualified(QStringLiteral("\\s([A-Za-z_][A-Za-z0-9_$#.]*)\\s"));
        QString name = identifierIn(message, column);
        if (name.isEmpty())
            name = identifierIn(message, qualified);
        return {904, name.isEmpty() ? QStringLiteral("invalid identifier") : name + QStringLiteral(": invalid identifier")};
    }
    if (state == "42883") {
        // The name is what stands right before the argument list: "function app.tax(integer) does
        // not exist" gives "APP"."TAX". A missing operator has this state too, but its message has
        // no such name, so the bare text is used.
        static const QRegularExpression function(QStringLiteral("\\s([A-Za-z_][A-Za-z0-9_$#.]*)\\("));
        const QString name = identifierIn(message, function);
        return {904, name.isEmpty() ? QStringLiteral("invalid identifier") : name + QStringLiteral(": invalid identifier")};
    }
    if (state == "42702")
        return {918, QStringLiteral("column ambiguously defined")};
    if (state == "42803") {
        // A column outside GROUP BY, or an aggregate where none may stand.
        if (message.contains(QLatin1String("GROUP BY")))
            return {979, QStringLiteral("not a GROUP BY expression")};
        return {934, QStringLiteral("group function is not allowed here")};
    }
    if (state == "42P07")
        return {955, QStringLiteral("name is already used by an existing object")};
    // Nesting beyond the stack of the server's parser or its stack depth limit.
    if (state == "54001")
        return {3095, QStringLiteral("expression level is too deep")};
    // One syntax error state covers three Oracle errors, told apart by the parser's message and
    // then by the position.
    if (state == "42601") {
        const char *primary = r ? PQresultErrorField(r, PG_DIAG_MESSAGE_PRIMARY) : nullptr;
        if (primary && QByteArray(primary).startsWith("memory exhausted"))
            return {3095, QStringLiteral("expression level is too deep")};
        // The position is text, counted in characters from 1. An error at the very first character
        // means that no known statement begins there (900); a later position, or none, gives 933.
        const char *position = r ? PQresultErrorField(r, PG_DIAG_STATEMENT_POSITION) : nullptr;
        if (position && QByteArray(position) == "1")
            return {900, QStringLiteral("invalid SQL statement")};
        return {933, QStringLiteral("SQL command not properly ended")};
    }
    if (state == "42804" || state == "42846" || state == "42725")
        return {932, QStringLiteral("inconsistent datatypes")};
    if (state == "42501")
        return {1031, QStringLiteral("insufficient privileges")};
    if (state == "55P03")
        return {54, QStringLiteral("resource busy and acquire with NOWAIT specified or timeout expired")};
    if (state == "40P01")
        return {60, QStringLiteral("deadlock detected while waiting for resource")};
    if (state == "40001")
        return {8177, QStringLiteral("can't serialize access for this transaction")};
    if (state == "22P02") {
        // The type names in the message are the same in every language.
        if (message.contains(QLatin1String("timestamp")) || message.contains(QLatin1String("date")))
            return {1861, QStringLiteral("literal does not match format string")};
        return {1722, QStringLiteral("invalid number")};
    }
    if (state == "22007")
        return {1861, QStringLiteral("literal does not match format string")};
    if (state == "22008")
        return {1843, QStringLiteral("not a valid month")};
    if (state == "22012")
        return {1476, QStringLiteral("divisor is equal to zero")};
    if (state == "2201F")
        return {1428, QStringLiteral("argument is out of range")};
    if (state == "22003")
        return {1426, QStringLiteral("numeric overflow")};
    if (state == "22001")
        return {12899, QStringLiteral("value too large for column")};
    if (state == "57014") {
        // The gateway never cancels a statement itself: unless the server
        // says someone asked for it, the session's time limit
        // (statement_timeout) ran out.
        if (message.contains(QLatin1String("user request")))
            return {1013, QStringLiteral("user requested cancel of current operation")};
        // The number is the same as for a requested cancel, so only the text tells a caller that
        // the time limit ran out.
        return {1013, QStringLiteral("user requested cancel of current operation: the statement's time limit was reached")};
    }
    // Class 08 holds the connection exceptions; 57P01 and 57P02 are the server shutting down or
    // crashing. They get the number throwError uses for a lost connection.
    if (state.startsWith("08") || state == "57P01" || state == "57P02")
        return {3113, QStringLiteral("end-of-file on communication channel")};
    if (state == "P0001") {
        // raise_application_error: "ORA-nnnnn: text", the routine's own words.
        static const QRegularExpression raised(QStringLiteral("^ORA-(\\d{5}): (.*)$"), QRegularExpression::DotMatchesEverythingOption);
        // "ORA-20001: no stock" gives 20001 and "no stock". Exactly five digits must follow the
        // prefix, and the dot also matches line breaks, so a text of several lines is kept whole.
        // Any other raised message becomes 6510.
        const QRegularExpressionMatch m = raised.match(message);
        if (m.hasMatch())
            return {m.captured(1).toInt(), m.captured(2)};
        return {6510, QStringLiteral("PL/SQL: unhandled user-defined exception")};
    }
    // A prepared statement whose result type has changed also fails with this state; outside an
    // atomic block runStatement then throws StaleStatement with this number and text.
    if (state == "0A000")
        return {3001, QStringLiteral("unimplemented feature")};
    if (state == "25P02")
        return {600, QStringLiteral("internal error code, arguments: [current transaction is aborted]")};
    // The state itself goes into the brackets, so an unmapped failure can still be looked up. A
    // failure without a state, such as one libpq raised itself, shows [libpq].
    return {600, QStringLiteral("internal error code, arguments: [%1]").arg(QString::fromLatin1(state.isEmpty() ? QByteArray("libpq") : state))};
}

} // namespace

// Only maps, without throwing or looking at the connection, so runStatement can put the pair into
// a StaleStatement. A null result, or one without a SQLSTATE, is passed on as an empty state.
std::pair<int, QString> oracleError(const PGresult *result, const QString &verb)
{
    const char *state = result ? PQresultErrorField(result, PG_DIAG_SQLSTATE) : nullptr;
    return mapState(state ? QByteArray(state) : QByteArray(), result, verb);
}

// Never returns: each path throws a DatabaseError, and callers such as receiveInSavepoint rely on
// that to stop there.
void throwError(kevra_db_handle &h, const PGresult *result, const QString &verb)
{
    // Tested before the result, because a failure from a broken connection may carry no SQLSTATE
    // and would otherwise be reported as 600 instead of 3113.
    if (!connection(h).pg || PQstatus(connection(h).pg) == CONNECTION_BAD)
        throw DatabaseError(3113, QStringLiteral("end-of-file on communication channel"));
    // Reached with a live connection but nothing to read a state from, as when receiveInSavepoint
    // could not complete its pipeline.
    if (!result)
        throw DatabaseError(600, QStringLiteral("internal error code, arguments: [libpq]"));
    const auto [code, text] = oracleError(result, verb);
    throw DatabaseError(code, text);
}

} // namespace db::sql::pg
