// The PostgreSQL backend: a libpq connection to a server that holds the
// gateway's catalog in schema kevra_gw and checks logins and role
// passwords itself; routines are the server's own.

#include "db/postgresql/pg_p.h"
#include "db/sql/catalog_reader.h"
#include "db/sql/generator.h"

#include <libpq-fe.h>

namespace db::sql::pg {

// Connects the Backend interface to the PostgreSQL functions of this namespace, which do the
// actual work on the server. Most operations first call settle(), because libpq cannot start
// another command while results of a query sent by prefetch() are still waiting. The libpq
// connection belongs to the backend object, is reached from a handle through connection(), and is
// closed when that object is destroyed. Enabled roles are recorded in the handle, not here.
Connection::~Connection()
{
    if (pg)
        PQfinish(pg);
}

namespace {

class PostgresBackend final : public Backend
{
public:
    Target target() const override { return Target::PostgreSQL; }
    const char *name() const override { return "pg"; }
    bool remote() const override { return true; }

    void open(kevra_db_handle &h, const QString &path, const QStringList &params) override { pg::open(h, path, params); }

    // A query sent ahead holds the connection until its results are taken:
    // every other command takes them first (settle).
    std::unique_ptr<CatalogReader> catalog(kevra_db_handle &h) override
    {
        settle(h);
        return makePostgresCatalog(h);
    }
    std::unique_ptr<Generator> generator(kevra_db_handle &h) override { return makePostgresGenerator(h); }
    // DDL run through the gateway clears the caches itself; a change made
    // by another connection shows as a StaleStatement.

    void run(kevra_db_handle &h, Translation &tr, const std::vector<Slot> &slotList, const Binds &binds, ResultSet *result) override
    {
        // There is no settle() here: a query sent ahead may still be pending when runStatement()
        // takes over.
        runStatement(h, tr, slotList, binds, result);
    }
    void prefetch(kevra_db_handle &h, Translation &tr, const std::vector<Slot> &slotList, const Binds &binds) override
    {
        // No result is passed, so the rows stay on the connection until a later call takes them.
        sendAhead(h, tr, slotList, binds);
    }
    void runDdl(kevra_db_handle &h, const QString &text) override
    {
        settle(h);
        // The pg:: is needed here and in the methods below: the member hides the function of the
        // same name, and an unqualified call would call itself without end.
        pg::runDdl(h, text);
    }
    void runNative(kevra_db_handle &h, const QString &script) override
    {
        settle(h);
        pg::runNative(h, script);
    }

    void beginAtomic(kevra_db_handle &h) override
    {
        settle(h);
        pg::beginAtomic(h);
    }
    void commitAtomic(kevra_db_handle &h) override
    {
        settle(h);
        pg::commitAtomic(h);
    }
    // An exception leaving a noexcept method ends the program, so neither call may let one out.
    // The same holds for endReadSnapshot().
    void abortAtomic(kevra_db_handle &h) noexcept override
    {
        settle(h);
        pg::abortAtomic(h);
    }
    void endTransaction(kevra_db_handle &h, bool commit) override
    {
        settle(h);
        pg::endTransaction(h, commit);
    }

    void setRoles(kevra_db_handle &h, const Translation &tr) override
    {
        settle(h);
        if (tr.roleNone) {
            // The server is reset first; if that throws, h.roles still shows the roles as they
            // were.
            resetRole(h);
            h.roles.clear();
            return;
        }
        QStringList enabled;
        std::vector<std::pair<QString, QString>> roles;
        for (const auto &[role, password] : tr.roles) {
            // ALL is not passed on as a role. SET ROLE ALL alone leaves the list empty and resets
            // the role, while CLERK, ALL enables just CLERK. The parser upper-cases unquoted
            // names, so all matches as well.
            if (role != QLatin1String("ALL")) {
                roles.emplace_back(role, password);
                enabled << role;
            }
        }
        if (roles.empty())
            resetRole(h);
        else
            pg::setRoles(h, roles);
        // Recorded only once the server calls have returned without throwing.
        h.roles = enabled;
    }

    bool beginReadSnapshot(kevra_db_handle &h, QByteArray *shared) override
    {
        settle(h);
        return pg::beginReadSnapshot(h, shared);
    }
    void endReadSnapshot(kevra_db_handle &h) noexcept override
    {
        settle(h);
        pg::endReadSnapshot(h);
    }

    void installCatalog(kevra_db_handle &h) override
    {
        settle(h);
        pg::installCatalog(h);
    }
    // A server role with a SCRAM verifier.
    void createUser(kevra_db_handle &h, const QString &name, const QString &password, HashCost) override
    {
        // The hash cost has no effect on logins, as it is not passed on.
        settle(h);
        pg::createUser(h, name, password);
    }
    void createRole(kevra_db_handle &h, const QString &name, const QString &password, HashCost cost) override
    {
        settle(h);
        // Minimal means a single hash; any other cost means 20000 rounds.
        pg::createRole(h, name, password, cost == HashCost::Minimal ? 1 : 20000);
    }
    void declareSessionTable(kevra_db_handle &h, const QString &name) override
    {
        settle(h);
        pg::declareSessionTable(h, name);
        // Drops what was cached before the table was declared; a failed declaration throws first
        // and leaves the caches alone.
        clearCaches(h);
    }
    void setServerClockOffset(kevra_db_handle &h, double days) override
    {
        settle(h);
        pg::setServerClockOffset(h, days);
    }
    double serverClock(kevra_db_handle &h) override
    {
        settle(h);
        return pg::serverClock(h);
    }

    Connection connection;
};

} // namespace

// The cast is not checked at run time: h.backend must be set and must be a PostgresBackend.
Connection &connection(kevra_db_handle &h)
{
    return static_cast<PostgresBackend &>(*h.backend).connection;
}

const Connection &connection(const kevra_db_handle &h)
{
    return static_cast<const PostgresBackend &>(*h.backend).connection;
}

} // namespace db::sql::pg

namespace db::sql {

// The new backend still needs open(), which receives the path and parameters.
std::unique_ptr<Backend> makePostgresBackend()
{
    return std::make_unique<pg::PostgresBackend>();
}

} // namespace db::sql
