#include "db/session.h"

#include "db/database.h"
#include "db/errors.h"
#include "db/handle_api.h"
#include "db/handle_p.h"

#include <QFileInfo>
#include <QHash>
#include <QSet>

#include <sodium.h>

#include <cstring>

namespace db {

struct Session::Private
{
    QString name;
    QSet<Handle> handles;
    QList<TDatabase *> databases;
};

namespace {

// Which session each open handle belongs to. Never destroyed, so that the
// default session can still close its handles at process exit.
QHash<Handle, Session *> &handleRegistry()
{
    static auto *registry = new QHash<Handle, Session *>;
    return *registry;
}

QString paramValue(const QStringList &params, const QString &key)
{
    for (const QString &line : params) {
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq >= 0 && line.left(eq).trimmed().compare(key, Qt::CaseInsensitive) == 0)
            return line.mid(eq + 1);
    }
    return QString();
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

    const QString user = paramValue(params, QStringLiteral("USER NAME")).trimmed().toUpper();
    const QString password = paramValue(params, QStringLiteral("PASSWORD"));
    const DatabaseError denied(1017, QStringLiteral("invalid username/password; logon denied"));
    if (user.isEmpty() || password.isEmpty())
        throw denied;
    QByteArray hash;
    sqlite3_stmt *raw = nullptr;
    if (sqlite3_prepare_v2(h->db, "SELECT PASSWORD_HASH FROM GW_USER WHERE NAME = ?1", -1, &raw, nullptr) != SQLITE_OK) {
        sqlite3_finalize(raw);
        throw denied;
    }
    {
        sql::Prepared st(raw);
        const QByteArray u = user.toUtf8();
        sqlite3_bind_text(raw, 1, u.constData(), int(u.size()), SQLITE_TRANSIENT);
        if (sqlite3_step(raw) == SQLITE_ROW)
            hash = QByteArray(reinterpret_cast<const char *>(sqlite3_column_text(raw, 0)));
    }
    if (hash.isEmpty() || !sql::verifyPassword(hash, password))
        throw denied;
    h->user = user;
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
