#pragma once

#include <QString>

#include <memory>

typedef struct pg_conn PGconn;

namespace testenv {

// A fresh, empty database on the PostgreSQL server named by
// KEVRA_TEST_PG_URI (scripts/with-pg-cluster starts one; its password comes
// through PGPASSFILE), dropped again when the object goes. Tests skip their
// PostgreSQL cases when available() is false.
class PgScratchDatabase
{
public:
    PgScratchDatabase();
    ~PgScratchDatabase();
    PgScratchDatabase(const PgScratchDatabase &) = delete;
    PgScratchDatabase &operator=(const PgScratchDatabase &) = delete;

    // Whether a server was given.
    static bool available();

    // A login name of this test process: roles belong to the whole server,
    // so test processes running side by side must not share one (creating or
    // altering the same role at once fails on the server).
    static QString processLoginName(const QString &base);

    // The database's name and its connection URI, with the server's
    // administrator as user (no password in it).
    QString name() const;
    QString uri() const;
    // The same URI without the user, for logins of the database's own roles.
    QString uriWithoutUser() const;

    // A new connection of the administrator to this database (the caller
    // closes it with PQfinish); nullptr after a failed connect, with the
    // failure added to the running test.
    PGconn *connectAsAdmin() const;
    // Runs statements as the administrator; false with the failure added to
    // the running test.
    bool run(const QString &sql) const;

private:
    struct Private;
    std::unique_ptr<Private> d;
};

} // namespace testenv
