// SQLite failures in Oracle's words.

#include "db/errors.h"
#include "db/sql/tokenizer.h"
#include "db/sqlite/sqlite_p.h"

namespace db::sql {

// Turns an SQLite message and result code into an Oracle code and text. The tests run in order and
// the first fit wins: the message comes before the code because it says more, SQLITE_ERROR alone
// covering many of these cases.
std::pair<int, QString> oracleError(const QString &message, int rc)
{
    // A message already in Oracle's form is taken apart by position. In "ORA-01722: invalid
    // number" the colon is at 9, the five digits from 4 give 1722, and the text starts at 11,
    // after the blank.
    if (message.startsWith(QLatin1String("ORA-")) && message.size() > 10 && message.at(9) == QLatin1Char(':')) {
        bool ok = false;
        const int code = message.mid(4, 5).toInt(&ok);
        if (ok)
            return {code, message.mid(11)};
    }
    auto after = [&](const char *prefix) { return message.mid(qsizetype(qstrlen(prefix))).trimmed(); };
    // Quotes the parts one by one, so the dot in "t.amount" remains a separator and does not end
    // up inside one quoted name.
    auto identifier = [](const QString &name) {
        QStringList parts;
        for (const QString &p : name.split(QLatin1Char('.')))
            parts << quoteIdent(p.toUpper());
        return parts.join(QLatin1Char('.'));
    };
    if (message.startsWith(QLatin1String("no such table")) || message.startsWith(QLatin1String("no such view")))
        return {942, QStringLiteral("table or view does not exist")};
    if (message.startsWith(QLatin1String("no such column: ")))
        return {904, identifier(after("no such column: ")) + QStringLiteral(": invalid identifier")};
    if (message.startsWith(QLatin1String("no such function: ")))
        return {904, identifier(after("no such function: ")) + QStringLiteral(": invalid identifier")};
    // Searched for anywhere, since SQLite puts the table's name in front; the column is what
    // follows the phrase.
    if (message.contains(QLatin1String("has no column named ")))
        return {904, quoteIdent(message.section(QLatin1String("has no column named "), 1).toUpper()) + QStringLiteral(": invalid identifier")};
    // SQLite names the columns here, not the constraint: the parentheses hold text such as T.A.
    if (message.startsWith(QLatin1String("UNIQUE constraint failed: ")))
        return {1, QStringLiteral("unique constraint (%1) violated").arg(after("UNIQUE constraint failed: "))};
    if (message.startsWith(QLatin1String("NOT NULL constraint failed: ")))
        return {1400, QStringLiteral("cannot insert NULL into (%1)").arg(after("NOT NULL constraint failed: "))};
    if (message.startsWith(QLatin1String("FOREIGN KEY constraint failed")))
        return {2291, QStringLiteral("integrity constraint violated - parent key not found")};
    if (message.startsWith(QLatin1String("CHECK constraint failed")))
        return {2290, QStringLiteral("check constraint violated")};
    if (message.startsWith(QLatin1String("ambiguous column name")))
        return {918, QStringLiteral("column ambiguously defined")};
    if (message.startsWith(QLatin1String("parser stack overflow")) || message.startsWith(QLatin1String("Expression tree is too large")))
        return {3095, QStringLiteral("expression level is too deep")};
    if (message.contains(QLatin1String("syntax error")) || message.startsWith(QLatin1String("near ")))
        return {933, QStringLiteral("SQL command not properly ended")};
    if (message.contains(QLatin1String("wrong number of arguments")))
        return {909, QStringLiteral("invalid number of arguments")};
    if (message == QLatin1String("integer overflow")) // SUM of integers
        return {1426, QStringLiteral("numeric overflow")};
    if (message.startsWith(QLatin1String("misuse of aggregate")))
        return {934, QStringLiteral("group function is not allowed here")};
    // From here on the result code decides. The comparisons are with primary codes, which is what
    // openFile sets the connection to return.
    if (rc == SQLITE_TOOBIG)
        return {1489, QStringLiteral("result of string concatenation is too long")};
    if (rc == SQLITE_BUSY || rc == SQLITE_LOCKED)
        return {54, QStringLiteral("resource busy and acquire with NOWAIT specified or timeout expired")};
    if (rc == SQLITE_READONLY)
        return {1031, QStringLiteral("insufficient privileges")};
    if (rc == SQLITE_CANTOPEN || rc == SQLITE_NOTADB)
        return {12154, QStringLiteral("TNS:could not resolve the connect identifier specified")};
    // The original message is kept as the argument, so an unmapped failure can still be told from
    // others.
    return {600, QStringLiteral("internal error code, arguments: [%1]").arg(message)};
}

// Always ends in a throw. The message is that of the connection's latest failed call, so call this
// before anything else uses the connection; without a connection, the general text for the code is
// used.
void throwSqliteError(sqlite3 *db, int rc)
{
    const QString message = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString::fromUtf8(sqlite3_errstr(rc));
    const auto [code, text] = oracleError(message, rc);
    throw DatabaseError(code, text);
}

} // namespace db::sql
