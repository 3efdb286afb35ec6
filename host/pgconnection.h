#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

typedef struct pg_conn PGconn;

namespace host {

// Direct libpq access to a host database on a PostgreSQL server, for
// building the schema and loading data in bulk (COPY); the counterpart of
// SqliteFile. Programs that run the module's statements go through the
// data-access layer instead.
class PgConnection
{
public:
    // Connects with a connection URI that carries no password (checked);
    // the password comes from libpq's usual sources (PGPASSFILE, ~/.pgpass).
    explicit PgConnection(const QString &uri);
    ~PgConnection();
    PgConnection(const PgConnection &) = delete;
    PgConnection &operator=(const PgConnection &) = delete;

    PGconn *connection() const { return m_conn; }

    // Runs one or more statements without parameters; the server's message
    // in the exception when one fails (nothing of the statement's text).
    void exec(const QString &sql);
    // The first column of the first row of a query, null when there is none;
    // params are bound to $1, $2, ... as text.
    QString value(const QString &sql, const QStringList &params = {});
    // Runs a query with text parameters and reads every value of every row,
    // as a client that shows them does; the number of rows.
    int fetchAll(const QString &sql, const QStringList &params = {});
    // The same with a statement prepared once on this connection under the
    // name (on its first use), as a program that runs it many times does.
    int fetchAllPrepared(const QString &name, const QString &sql, const QStringList &params);

    void begin();
    void commit();
    // Rolls back an open transaction; never throws.
    void rollback() noexcept;

    // COPY table (columns) FROM STDIN with rows in COPY's text format (one
    // line per row, values separated by tabs, \N for null).
    void copy(const QString &table, const QStringList &columns, const QByteArray &rows);

private:
    struct Result;
    Result run(const QString &sql, const QStringList &params, const QString &prepared = QString());
    static int readAll(const Result &result);
    PGconn *m_conn = nullptr;
    QStringList m_prepared;
};

// One value in COPY's text format: backslash, tab, line feed and carriage
// return escaped.
QByteArray copyText(const QString &value);

} // namespace host
