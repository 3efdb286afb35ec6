#pragma once

// What a server does for the gateway: one implementation per target
// (db/sqlite/backend.cpp, db/postgresql/backend.cpp), each owning its
// connection. The public entry points (db/gateway.cpp) and the session
// reach the server only through this interface; the translator asks it for
// the catalog and the generator of its dialect.

#include "db/catalog.h"
#include "db/errors.h"
#include "db/gateway.h"
#include "db/handle_p.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

namespace db::sql {

class CatalogReader;
class Generator;

// A statement that failed because the schema changed under its cached
// translation or prepared statement; the caches are cleared and, outside
// an atomic block, it may run once more, translated anew.
class StaleStatement : public DatabaseError
{
public:
    using DatabaseError::DatabaseError;
};

class Backend
{
public:
    virtual ~Backend() = default;

    virtual Target target() const = 0;
    // Its short name in traces ("sqlite", "pg").
    virtual const char *name() const = 0;
    // Whether every statement is a round trip to a server (and a plan and a
    // scan of its own there), rather than a call into a file of this
    // computer.
    virtual bool remote() const = 0;

    // Connects to path and logs in with the name=value lines of params
    // (see Session::openHandle). Throws DatabaseError; the caller drops
    // the handle on failure, which closes the connection.
    virtual void open(kevra_db_handle &h, const QString &path, const QStringList &params) = 0;

    // Translation: the catalog the parser resolves names against and the
    // generator that writes the target's text.
    virtual std::unique_ptr<CatalogReader> catalog(kevra_db_handle &h) = 0;
    virtual std::unique_ptr<Generator> generator(kevra_db_handle &h) = 0;
    // Clears the handle's caches when another connection changed the schema.
    virtual void checkSchema(kevra_db_handle &) { }

    // Runs a query or DML translation with the statement's bind slots.
    // Throws StaleStatement when a translation made before another
    // connection changed the schema failed and may run once more.
    virtual void run(kevra_db_handle &h, Translation &tr, const std::vector<Slot> &slotList, const Binds &binds, ResultSet *result) = 0;
    // Runs a stored procedure of an anonymous block; its arguments are
    // expressions of the target over the block's binds.
    virtual void runProcedure(kevra_db_handle &h, const BlockStep &step, const std::vector<Slot> &slotList, const Binds &binds);
    // Sends a query to run while the caller goes on, so that run() of the
    // same translation and values later takes its results; a backend that
    // cannot, or a moment it cannot, does nothing.
    virtual void prefetch(kevra_db_handle &, Translation &, const std::vector<Slot> &, const Binds &) { }
    virtual void runDdl(kevra_db_handle &h, const QString &text) = 0;
    // The server's own statements, as they stand.
    virtual void runNative(kevra_db_handle &h, const QString &script) = 0;

    // Brackets around an anonymous block: all of it or nothing.
    virtual void beginAtomic(kevra_db_handle &h) = 0;
    virtual void commitAtomic(kevra_db_handle &h) = 0;
    virtual void abortAtomic(kevra_db_handle &h) noexcept = 0;
    // Ends the open transaction, if any, with COMMIT or ROLLBACK.
    virtual void endTransaction(kevra_db_handle &h, bool commit) = 0;
    // SET ROLE: checks the roles' passwords and enables them (h.roles).
    virtual void setRoles(kevra_db_handle &h, const Translation &tr) = 0;

    // Starts the read transaction of a snapshot; false when a transaction
    // is open already (it gives the picture). shared: for a session-wide
    // snapshot, the picture the session's connections share.
    virtual bool beginReadSnapshot(kevra_db_handle &h, QByteArray *shared) = 0;
    virtual void endReadSnapshot(kevra_db_handle &h) noexcept = 0;

    // Routines and the catalog of logins, roles and settings (db/catalog.h).
    virtual std::shared_ptr<const Routine> findRoutine(kevra_db_handle &, const QString &) { return nullptr; }
    // kind: FUNCTION, PROCEDURE or TABLE, upper case.
    virtual void createRoutine(kevra_db_handle &h, const QString &name, const QString &kind, const QStringList &params, const QString &body);
    virtual void installCatalog(kevra_db_handle &h) = 0;
    virtual void createUser(kevra_db_handle &h, const QString &name, const QString &password, HashCost cost) = 0;
    virtual void createRole(kevra_db_handle &h, const QString &name, const QString &password, HashCost cost) = 0;
    virtual void declareSessionTable(kevra_db_handle &h, const QString &name) = 0;
    virtual void setServerClockOffset(kevra_db_handle &h, double days) = 0;
    // The server clock now (computer clock + offset, whole seconds).
    virtual double serverClock(kevra_db_handle &h) = 0;
};

namespace pg {
// Whether a path names a PostgreSQL server (a libpq URI).
bool isUri(const QString &path);
} // namespace pg

// The backend for a path: a libpq URI names a PostgreSQL server, anything
// else an SQLite file.
std::unique_ptr<Backend> makeBackend(const QString &path);
std::unique_ptr<Backend> makeSqliteBackend();
std::unique_ptr<Backend> makePostgresBackend();

} // namespace db::sql
