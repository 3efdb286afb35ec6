// SQLite connections: opening a file of this system and logging in, the
// session-private tables, read snapshots.

#include "db/errors.h"
#include "db/sqlite/sqlite_p.h"

#include <QFileInfo>

namespace db::sql {

namespace {

// The GW_SETTING row that lists the session-private tables.
const char kSessionTablesSetting[] = "SESSION_TABLES";

// Raises the error for a failure while the file is first read: a lock held
// by another process, or a file that is not a database of this system.
[[noreturn]] void throwOpenError(kevra_db_handle &h, int rc)
{
    switch (rc & 0xff) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        throw DatabaseError(54, QStringLiteral("resource busy and acquire with NOWAIT specified or timeout expired: "
                                               "the database file '%1' is locked by another process")
                                    .arg(h.path));
    case SQLITE_NOTADB:
    case SQLITE_CORRUPT:
    case SQLITE_EMPTY:
    case SQLITE_FORMAT:
        throw DatabaseError(1122, QStringLiteral("database file '%1' failed verification check: "
                                                 "not a database or damaged")
                                      .arg(h.path));
    default:
        throwSqliteError(sqliteOf(h), rc);
    }
}

// Steps a statement of the opening once; SQLITE_ROW or SQLITE_DONE, else
// the open error.
int stepOpening(kevra_db_handle &h, sqlite3_stmt *st)
{
    const int rc = sqlite3_step(st);
    if (rc != SQLITE_ROW && rc != SQLITE_DONE)
        throwOpenError(h, rc);
    return rc;
}

sqlite3_stmt *prepareOpening(kevra_db_handle &h, const char *sql)
{
    sqlite3_stmt *raw = nullptr;
    const int rc = sqlite3_prepare_v2(sqliteOf(h), sql, -1, &raw, nullptr);
    if (rc != SQLITE_OK) {
        sqlite3_finalize(raw);
        throwOpenError(h, rc);
    }
    return raw;
}

QString textColumn(sqlite3_stmt *st, int i)
{
    return QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, i)), sqlite3_column_bytes(st, i));
}

QStringList declaredSessionTables(kevra_db_handle &h)
{
    QStringList names;
    sqlite3_stmt *raw = nullptr;
    if (sqlite3_prepare_v2(sqliteOf(h), "SELECT VALUE FROM main.GW_SETTING WHERE NAME = ?1", -1, &raw, nullptr) != SQLITE_OK) {
        sqlite3_finalize(raw); // a file without the setting table declares none
        return names;
    }
    Prepared st(raw);
    sqlite3_bind_text(raw, 1, kSessionTablesSetting, -1, SQLITE_STATIC);
    if (sqlite3_step(raw) == SQLITE_ROW)
        names = textColumn(raw, 0).split(QLatin1Char(','), Qt::SkipEmptyParts);
    return names;
}

// Gives the connection its own empty copy of a declared table, which hides
// the shared one from every statement of the connection.
void createSessionTable(kevra_db_handle &h, const QString &name)
{
    QString definition;
    {
        Prepared st(prepare(h, QStringLiteral("SELECT (SELECT sql FROM main.sqlite_master WHERE type = 'table' AND name = ?1),"
                                              " (SELECT count(*) FROM temp.sqlite_master WHERE type = 'table' AND name = ?1)")));
        const QByteArray n = name.toUtf8();
        sqlite3_bind_text(st.stmt, 1, n.constData(), int(n.size()), SQLITE_TRANSIENT);
        if (sqlite3_step(st.stmt) != SQLITE_ROW || sqlite3_column_type(st.stmt, 0) == SQLITE_NULL || sqlite3_column_int(st.stmt, 1) > 0)
            return;
        definition = textColumn(st.stmt, 0);
    }
    const QString prefix = QStringLiteral("CREATE TABLE ");
    if (!definition.startsWith(prefix, Qt::CaseInsensitive))
        return;
    runNative(h, QStringLiteral("CREATE TEMP TABLE ") + definition.mid(prefix.size()));
    clearCaches(h);
}

} // namespace

void openFile(kevra_db_handle &h, const QString &path, const QStringList &params)
{
    if (path.isEmpty() || !QFileInfo(path).isFile())
        throw DatabaseError(12154, QStringLiteral("TNS:could not resolve the connect identifier specified"));
    openConnection(h, path, SQLITE_OPEN_READWRITE);
    sqlite3_busy_timeout(sqliteOf(h), 5000);
    sqlite3_extended_result_codes(sqliteOf(h), 0);
    runNative(h, QStringLiteral("PRAGMA case_sensitive_like = ON; PRAGMA foreign_keys = ON"));
    registerFunctions(h);

    // The first read tells a locked, empty or damaged file from a database
    // of this system, before any login is tried.
    {
        Prepared probe(prepareOpening(h, "SELECT count(*) FROM main.sqlite_master WHERE type = 'table' AND name = 'GW_USER'"));
        if (stepOpening(h, probe.stmt) != SQLITE_ROW || sqlite3_column_int(probe.stmt, 0) == 0)
            throwOpenError(h, SQLITE_NOTADB);
    }

    const QString user = paramValue(params, QStringLiteral("USER NAME")).trimmed().toUpper();
    const QString password = paramValue(params, QStringLiteral("PASSWORD"));
    const DatabaseError denied(1017, QStringLiteral("invalid username/password; logon denied"));
    if (user.isEmpty() || password.isEmpty())
        throw denied;
    QByteArray hash;
    {
        Prepared st(prepareOpening(h, "SELECT PASSWORD_HASH FROM main.GW_USER WHERE NAME = ?1"));
        const QByteArray u = user.toUtf8();
        sqlite3_bind_text(st.stmt, 1, u.constData(), int(u.size()), SQLITE_TRANSIENT);
        if (stepOpening(h, st.stmt) == SQLITE_ROW)
            hash = QByteArray(reinterpret_cast<const char *>(sqlite3_column_text(st.stmt, 0)));
    }
    if (hash.isEmpty() || !verifyHash(hash, password))
        throw denied;
    for (const QString &table : declaredSessionTables(h))
        createSessionTable(h, table);
    h.user = user;
}

void declareSessionTable(kevra_db_handle &h, const QString &name)
{
    const QString table = name.toUpper().split(QLatin1Char('.')).join(QStringLiteral("__"));
    QStringList names = declaredSessionTables(h);
    if (!names.contains(table)) {
        names << table;
        Prepared st(prepare(h, QStringLiteral("INSERT OR REPLACE INTO main.GW_SETTING (NAME, VALUE) VALUES (?1, ?2)")));
        const QByteArray value = names.join(QLatin1Char(',')).toUtf8();
        sqlite3_bind_text(st.stmt, 1, kSessionTablesSetting, -1, SQLITE_STATIC);
        sqlite3_bind_text(st.stmt, 2, value.constData(), int(value.size()), SQLITE_TRANSIENT);
        const int rc = sqlite3_step(st.stmt);
        if (rc != SQLITE_DONE)
            throwSqliteError(sqliteOf(h), rc);
    }
    createSessionTable(h, table);
}

bool beginReadSnapshot(kevra_db_handle &h)
{
    sqlite3 *db = sqliteOf(h);
    if (!sqlite3_get_autocommit(db))
        return false; // the transaction open already gives the picture
    bool began = false;
    try {
        runNative(h, QStringLiteral("BEGIN DEFERRED"));
        began = true;
        // The first read fixes the picture, now rather than at the first
        // statement of the run.
        runNative(h, QStringLiteral("SELECT count(*) FROM main.sqlite_master"));
    } catch (...) {
        if (began && !sqlite3_get_autocommit(db))
            sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
    return true;
}

void endReadSnapshot(kevra_db_handle &h) noexcept
{
    sqlite3 *db = sqliteOf(h);
    if (sqlite3_get_autocommit(db))
        return; // a statement of the run ended the transaction already
    // Writes made on this connection during the run keep their usual
    // autocommit fate.
    if (sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK)
        sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
}

} // namespace db::sql
