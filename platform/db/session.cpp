#include "db/session.h"

#include "db/catalog.h"
#include "db/database.h"
#include "db/errors.h"
#include "db/handle_api.h"
#include "db/handle_p.h"
#include "db/postgresql/pg_p.h"

#include "core/paramlist.h"

#include <QFileInfo>
#include <QHash>
#include <QSet>

#include <sodium.h>

#include <cstring>

namespace db {

namespace sql {

QString paramValue(const QStringList &params, const QString &key)
{
    return core::paramValue(params, key);
}

} // namespace sql

struct Session::Private
{
    QString name;
    QSet<Handle> handles;
    QList<TDatabase *> databases;
    // Session-wide read snapshots held now, and the connections they hold.
    int snapshotDepth = 0;
    QSet<Handle> snapshotHandles;
    // PostgreSQL: the picture the session's server connections share.
    QByteArray snapshotPicture;
};

namespace {

// Which session each open handle belongs to. Never destroyed, so that the
// default session can still close its handles at process exit.
QHash<Handle, Session *> &handleRegistry()
{
    static auto *registry = new QHash<Handle, Session *>;
    return *registry;
}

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
        sql::throwSqliteError(h.db, rc);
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
    const int rc = sqlite3_prepare_v2(h.db, sql, -1, &raw, nullptr);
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
    if (sqlite3_prepare_v2(h.db, "SELECT VALUE FROM main.GW_SETTING WHERE NAME = ?1", -1, &raw, nullptr) != SQLITE_OK) {
        sqlite3_finalize(raw); // a file without the setting table declares none
        return names;
    }
    sql::Prepared st(raw);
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
        sql::Prepared st(sql::prepare(h, QStringLiteral("SELECT (SELECT sql FROM main.sqlite_master WHERE type = 'table' AND name = ?1),"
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
    sql::runNative(h, QStringLiteral("CREATE TEMP TABLE ") + definition.mid(prefix.size()));
    sql::clearCaches(h);
}

// shared: for a session-wide snapshot, the picture its server connections
// share (SQLite connections each begin their own read at the same time).
void beginSnapshot(kevra_db_handle &h, QByteArray *shared = nullptr)
{
    if (h.snapshotDepth++ > 0)
        return;
    if (h.target == sql::Target::PostgreSQL) {
        try {
            h.snapshotTransaction = sql::pg::beginReadSnapshot(h, shared);
        } catch (...) {
            --h.snapshotDepth;
            throw;
        }
        return;
    }
    if (!sqlite3_get_autocommit(h.db)) {
        h.snapshotTransaction = false; // the transaction open already gives the picture
        return;
    }
    try {
        sql::runNative(h, QStringLiteral("BEGIN DEFERRED"));
        h.snapshotTransaction = true;
        // The first read fixes the picture, now rather than at the first
        // statement of the run.
        sql::runNative(h, QStringLiteral("SELECT count(*) FROM main.sqlite_master"));
    } catch (...) {
        if (h.snapshotTransaction && !sqlite3_get_autocommit(h.db))
            sqlite3_exec(h.db, "ROLLBACK", nullptr, nullptr, nullptr);
        h.snapshotTransaction = false;
        --h.snapshotDepth;
        throw;
    }
}

void endSnapshot(kevra_db_handle &h) noexcept
{
    if (h.snapshotDepth == 0 || --h.snapshotDepth > 0)
        return;
    if (!h.snapshotTransaction)
        return;
    h.snapshotTransaction = false;
    if (h.target == sql::Target::PostgreSQL) {
        sql::pg::endReadSnapshot(h);
        return;
    }
    if (sqlite3_get_autocommit(h.db))
        return; // a statement of the run ended the transaction already
    // Writes made on this connection during the run keep their usual
    // autocommit fate.
    if (sqlite3_exec(h.db, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK)
        sqlite3_exec(h.db, "ROLLBACK", nullptr, nullptr, nullptr);
}

} // namespace

Session::Session(const QString &name)
    : d(std::make_unique<Private>())
{
    d->name = name;
}

Session::~Session()
{
    for (TDatabase *database : std::as_const(d->databases))
        database->setHandle(nullptr);
    const QSet<Handle> handles = d->handles;
    for (Handle h : handles)
        closeHandle(h);
}

Session &Session::defaultSession()
{
    static Session session(QStringLiteral("Default"));
    return session;
}

QString Session::name() const
{
    return d->name;
}

Handle Session::openHandle(const QString &path, const QStringList &params)
{
    if (sodium_init() < 0)
        throw DatabaseError(600, QStringLiteral("internal error code, arguments: [sodium]"));
    if (sql::pg::isUri(path)) {
        auto h = std::make_unique<kevra_db_handle>();
        h->session = this;
        h->target = sql::Target::PostgreSQL;
        h->path = path;
        sql::pg::open(*h, path, params); // a failure closes the connection with h
        return adopt(std::move(h));
    }
    if (path.isEmpty() || !QFileInfo(path).isFile())
        throw DatabaseError(12154, QStringLiteral("TNS:could not resolve the connect identifier specified"));
    auto h = std::make_unique<kevra_db_handle>();
    h->session = this;
    h->path = path;
    const QByteArray p = path.toUtf8();
    const int rc = sqlite3_open_v2(p.constData(), &h->db, SQLITE_OPEN_READWRITE, nullptr);
    if (rc != SQLITE_OK)
        sql::throwSqliteError(h->db, rc);
    sqlite3_busy_timeout(h->db, 5000);
    sqlite3_extended_result_codes(h->db, 0);
    sql::runNative(*h, QStringLiteral("PRAGMA case_sensitive_like = ON; PRAGMA foreign_keys = ON"));
    sql::registerFunctions(*h);

    // The first read tells a locked, empty or damaged file from a database
    // of this system, before any login is tried.
    {
        sql::Prepared probe(prepareOpening(*h, "SELECT count(*) FROM main.sqlite_master WHERE type = 'table' AND name = 'GW_USER'"));
        if (stepOpening(*h, probe.stmt) != SQLITE_ROW || sqlite3_column_int(probe.stmt, 0) == 0)
            throwOpenError(*h, SQLITE_NOTADB);
    }

    const QString user = sql::paramValue(params, QStringLiteral("USER NAME")).trimmed().toUpper();
    const QString password = sql::paramValue(params, QStringLiteral("PASSWORD"));
    const DatabaseError denied(1017, QStringLiteral("invalid username/password; logon denied"));
    if (user.isEmpty() || password.isEmpty())
        throw denied;
    QByteArray hash;
    {
        sql::Prepared st(prepareOpening(*h, "SELECT PASSWORD_HASH FROM main.GW_USER WHERE NAME = ?1"));
        const QByteArray u = user.toUtf8();
        sqlite3_bind_text(st.stmt, 1, u.constData(), int(u.size()), SQLITE_TRANSIENT);
        if (stepOpening(*h, st.stmt) == SQLITE_ROW)
            hash = QByteArray(reinterpret_cast<const char *>(sqlite3_column_text(st.stmt, 0)));
    }
    if (hash.isEmpty() || !sql::verifyPassword(hash, password))
        throw denied;
    for (const QString &table : declaredSessionTables(*h))
        createSessionTable(*h, table);
    h->user = user;
    return adopt(std::move(h));
}

Handle Session::adopt(std::unique_ptr<kevra_db_handle> h)
{
    if (d->snapshotDepth > 0) {
        beginSnapshot(*h, &d->snapshotPicture); // joins the session's picture
        d->snapshotHandles.insert(h.get());
    }
    Handle handle = h.release();
    d->handles.insert(handle);
    handleRegistry().insert(handle, this);
    return handle;
}

void Session::closeHandle(Handle handle)
{
    if (!handle || !d->handles.contains(handle))
        return;
    for (TDatabase *database : std::as_const(d->databases))
        database->handleClosing(handle);
    d->handles.remove(handle);
    d->snapshotHandles.remove(handle);
    handleRegistry().remove(handle);
    delete handle;
}

bool Session::ownsHandle(Handle handle) const
{
    return d->handles.contains(handle);
}

QList<TDatabase *> Session::databases() const
{
    return d->databases;
}

void Session::registerDatabase(TDatabase *database)
{
    if (!d->databases.contains(database))
        d->databases.append(database);
}

void Session::unregisterDatabase(TDatabase *database)
{
    d->databases.removeAll(database);
}

Session *sessionOf(Handle handle)
{
    return handleRegistry().value(handle, nullptr);
}

ReadSnapshot::ReadSnapshot(Handle handle)
    : m_handle(handle)
{
    if (!handle || !sessionOf(handle))
        throw DatabaseError(3114, QStringLiteral("not connected to ORACLE"));
    beginSnapshot(*handle);
}

ReadSnapshot::ReadSnapshot(Session &session)
    : m_session(&session)
{
    Session::Private &d = *session.d;
    if (d.snapshotDepth++ > 0)
        return;
    try {
        d.snapshotPicture.clear();
        for (Handle h : std::as_const(d.handles)) {
            beginSnapshot(*h, &d.snapshotPicture);
            d.snapshotHandles.insert(h);
        }
    } catch (...) {
        for (Handle h : std::as_const(d.snapshotHandles))
            endSnapshot(*h);
        d.snapshotHandles.clear();
        d.snapshotPicture.clear();
        --d.snapshotDepth;
        throw;
    }
}

ReadSnapshot::~ReadSnapshot()
{
    if (m_session) {
        Session::Private &d = *m_session->d;
        if (--d.snapshotDepth > 0)
            return;
        for (Handle h : std::as_const(d.snapshotHandles))
            endSnapshot(*h);
        d.snapshotHandles.clear();
        d.snapshotPicture.clear();
    } else if (sessionOf(m_handle)) {
        endSnapshot(*m_handle);
    }
}

bool inReadSnapshot(Handle handle)
{
    return handle && sessionOf(handle) && handle->snapshotDepth > 0;
}

void declareSessionTable(Handle handle, const QString &name)
{
    if (!handle || !sessionOf(handle))
        throw DatabaseError(3114, QStringLiteral("not connected to ORACLE"));
    kevra_db_handle &h = *handle;
    if (h.target == sql::Target::PostgreSQL) {
        sql::pg::declareSessionTable(h, name);
        sql::clearCaches(h);
        return;
    }
    const QString table = name.toUpper().split(QLatin1Char('.')).join(QStringLiteral("__"));
    QStringList names = declaredSessionTables(h);
    if (!names.contains(table)) {
        names << table;
        sql::Prepared st(sql::prepare(h, QStringLiteral("INSERT OR REPLACE INTO main.GW_SETTING (NAME, VALUE) VALUES (?1, ?2)")));
        const QByteArray value = names.join(QLatin1Char(',')).toUtf8();
        sqlite3_bind_text(st.stmt, 1, kSessionTablesSetting, -1, SQLITE_STATIC);
        sqlite3_bind_text(st.stmt, 2, value.constData(), int(value.size()), SQLITE_TRANSIENT);
        const int rc = sqlite3_step(st.stmt);
        if (rc != SQLITE_DONE)
            sql::throwSqliteError(h.db, rc);
    }
    createSessionTable(h, table);
}

} // namespace db

extern "C" kevra_db_handle *kevra_db_open(const char *path, const char *params, char *error, size_t errorSize)
{
    auto report = [&](const QString &text) {
        if (error && errorSize > 0) {
            const QByteArray utf8 = text.toUtf8();
            const size_t n = std::min(errorSize - 1, size_t(utf8.size()));
            std::memcpy(error, utf8.constData(), n);
            error[n] = '\0';
        }
    };
    report(QString());
    try {
        const QStringList lines = QString::fromUtf8(params ? params : "").split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QStringList cleaned;
        for (QString line : lines) {
            if (line.endsWith(QLatin1Char('\r')))
                line.chop(1);
            cleaned << line;
        }
        return db::Session::defaultSession().openHandle(QString::fromUtf8(path ? path : ""), cleaned);
    } catch (const std::exception &e) {
        report(QString::fromUtf8(e.what()));
    } catch (...) {
        report(QStringLiteral("unknown error"));
    }
    return nullptr;
}

extern "C" void kevra_db_close(kevra_db_handle *handle)
{
    if (db::Session *s = db::sessionOf(handle))
        s->closeHandle(handle);
}
