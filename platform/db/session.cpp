/*
 * Groups open connections into sessions and holds read snapshots over one connection or over a
 * whole session. A connection is opened by the backend chosen from its path, joins a session-wide
 * snapshot if one is held, and only then enters the session's set and the process-wide registry
 * that maps a handle to its session. Functions handed a bare handle look it up there or in the
 * session's set before dereferencing it. Snapshots are counted per connection and per session, and
 * only a connection's step from zero to one or back can reach the backend.
 */
#include "db/session.h"

#include "db/backend_p.h"
#include "db/catalog.h"
#include "db/database.h"
#include "db/errors.h"
#include "db/handle_api.h"
#include "db/handle_p.h"

#include "core/paramlist.h"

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
    // Not owned: destroying the session takes the handle away from each component but does not
    // delete it.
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

// shared: for a session-wide snapshot, the picture its server connections
// share (SQLite connections each begin their own read at the same time).
void beginSnapshot(kevra_db_handle &h, QByteArray *shared = nullptr)
{
    // Only the outermost begin reaches the backend. With two guards on one handle the depth goes
    // 1, 2; endSnapshot then takes it to 1 and 0, and ends the read at 0.
    if (h.snapshotDepth++ > 0)
        return;
    try {
        h.snapshotTransaction = h.backend->beginReadSnapshot(h, shared);
    } catch (...) {
        // Takes the count back, so that the next attempt asks the backend again instead of
        // believing a snapshot is held.
        h.snapshotTransaction = false;
        --h.snapshotDepth;
        throw;
    }
}

void endSnapshot(kevra_db_handle &h) noexcept
{
    if (h.snapshotDepth == 0 || --h.snapshotDepth > 0)
        return;
    // The backend began no transaction of its own, as on a connection already inside one, so there
    // is nothing to end.
    if (!h.snapshotTransaction)
        return;
    h.snapshotTransaction = false;
    h.backend->endReadSnapshot(h);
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
    // A copy, because closeHandle removes from d->handles while the loop runs.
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
    // sodium_init returns 1 when the library is already initialised, so only a negative result is
    // a failure and every open may call it.
    if (sodium_init() < 0)
        throw DatabaseError(600, QStringLiteral("internal error code, arguments: [sodium]"));
    auto h = std::make_unique<kevra_db_handle>();
    h->session = this;
    h->path = path;
    h->backend = sql::makeBackend(path);
    h->backend->open(*h, path, params); // a failure closes the connection with h
    return adopt(std::move(h));
}

Handle Session::adopt(std::unique_ptr<kevra_db_handle> h)
{
    // Done while h still owns the connection: if the snapshot cannot begin, the exception deletes
    // it before the session or the registry knows it.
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
    // A null handle, one already closed or one of another session is ignored.
    if (!handle || !d->handles.contains(handle))
        return;
    for (TDatabase *database : std::as_const(d->databases))
        database->handleClosing(handle);
    d->handles.remove(handle);
    // Without this, a session-wide guard ending later would use the deleted connection.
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
    // Compares the pointer's value only, so a handle already closed can be asked about.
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
        // The connection that failed took back its own count and was not inserted, so exactly
        // those already begun are ended.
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
        // Reached only while the handle is registered; a connection closed during the guard's life
        // needs no end.
        endSnapshot(*m_handle);
    }
}

bool inReadSnapshot(Handle handle)
{
    return handle && sessionOf(handle) && handle->snapshotDepth > 0;
}

bool onServer(Handle handle)
{
    return handle && sessionOf(handle) && handle->backend && handle->backend->remote();
}

} // namespace db

extern "C" kevra_db_handle *kevra_db_open(const char *path, const char *params, char *error, size_t errorSize)
{
    auto report = [&](const QString &text) {
        if (error && errorSize > 0) {
            const QByteArray utf8 = text.toUtf8();
            // One byte is kept for the terminator: with errorSize 8, at most 7 bytes of text are
            // copied.
            const size_t n = std::min(errorSize - 1, size_t(utf8.size()));
            std::memcpy(error, utf8.constData(), n);
            error[n] = '\0';
        }
    };
    // Empties the caller's buffer first, so that it holds no stale text after a success.
    report(QString());
    try {
        const QStringList lines = QString::fromUtf8(params ? params : "").split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QStringList cleaned;
        for (QString line : lines) {
            // Lines ending in CRLF keep their '\r' after the split; left there, it would become
            // part of the value, such as the password.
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
    // The owning session closes the handle, whichever it is; for a null or unknown handle there is
    // none and nothing happens.
    if (db::Session *s = db::sessionOf(handle))
        s->closeHandle(handle);
}
