/*
 * Gives each object a PostgreSQL database of its own, created in the constructor and dropped in
 * the destructor. Both steps go through a short connection to the server URI, because PostgreSQL
 * cannot drop the database a session is connected to; run() and connectAsAdmin() use the URI that
 * uriFor points at the new database. Failures are added to the running test, not thrown, and
 * callers go by a null or false result.
 */
#include "pgscratch.h"

#include <QUrl>
#include <QUrlQuery>

#include <gtest/gtest.h>

#include <libpq-fe.h>

#include <unistd.h>

#include <atomic>
#include <cstdlib>

namespace testenv {

namespace {

QString serverUri()
{
    return QString::fromUtf8(qgetenv("KEVRA_TEST_PG_URI"));
}

// The server URI with another database and, when asked, without the user.
QString uriFor(const QString &database, bool withUser)
{
    QUrl url(serverUri());
    url.setPath(QLatin1Char('/') + database);
    if (!withUser) {
        // The user may stand before the host or in a "user" parameter, so both are cleared: for
        // database x, adm@h/p?user=adm becomes h/x.
        QUrlQuery query(url);
        query.removeAllQueryItems(QStringLiteral("user"));
        url.setQuery(query);
        url.setUserName(QString());
    }
    return url.toString(QUrl::FullyEncoded);
}

PGconn *connectTo(const QString &uri)
{
    const QByteArray u = uri.toUtf8();
    PGconn *conn = PQconnectdb(u.constData());
    if (PQstatus(conn) != CONNECTION_OK) {
        // The message belongs to the connection, so it is read before PQfinish, which a failed
        // connection needs too.
        ADD_FAILURE() << "PostgreSQL connection failed: " << PQerrorMessage(conn);
        PQfinish(conn);
        return nullptr;
    }
    return conn;
}

bool runOn(PGconn *conn, const QString &sql)
{
    const QByteArray s = sql.toUtf8();
    PGresult *r = PQexec(conn, s.constData());
    const ExecStatusType status = PQresultStatus(r);
    const bool ok = status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK;
    if (!ok)
        ADD_FAILURE() << "PostgreSQL: " << PQresultErrorMessage(r) << sql.toStdString();
    PQclear(r);
    return ok;
}

} // namespace

struct PgScratchDatabase::Private
{
    QString name;
    bool created = false;
};

PgScratchDatabase::PgScratchDatabase()
    : d(std::make_unique<Private>())
{
    static std::atomic<int> counter {0};
    // The process id separates test programs running side by side, the counter the objects within
    // one: the second object of process 812 is kevra_t_812_2.
    d->name = QStringLiteral("kevra_t_%1_%2").arg(::getpid()).arg(++counter);
    if (!available())
        return;
    PGconn *admin = connectTo(serverUri());
    if (!admin)
        return;
    // template0 accepts an encoding that differs from the server's default; other templates must
    // match it.
    d->created = runOn(admin, QStringLiteral("CREATE DATABASE %1 ENCODING 'UTF8' TEMPLATE template0").arg(d->name));
    PQfinish(admin);
}

PgScratchDatabase::~PgScratchDatabase()
{
    if (!d->created)
        return;
    if (PGconn *admin = connectTo(serverUri())) {
        // FORCE ends sessions a test left open, which would otherwise make the drop fail.
        runOn(admin, QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(d->name));
        PQfinish(admin);
    }
}

bool PgScratchDatabase::available()
{
    return !serverUri().isEmpty();
}

QString PgScratchDatabase::processLoginName(const QString &base)
{
    return QStringLiteral("%1_%2").arg(base).arg(::getpid());
}

QString PgScratchDatabase::name() const
{
    return d->name;
}

QString PgScratchDatabase::uri() const
{
    return uriFor(d->name, true);
}

QString PgScratchDatabase::uriWithoutUser() const
{
    return uriFor(d->name, false);
}

PGconn *PgScratchDatabase::connectAsAdmin() const
{
    return connectTo(uri());
}

bool PgScratchDatabase::run(const QString &sql) const
{
    PGconn *conn = connectAsAdmin();
    if (!conn)
        return false;
    const bool ok = runOn(conn, sql);
    PQfinish(conn);
    return ok;
}

} // namespace testenv
