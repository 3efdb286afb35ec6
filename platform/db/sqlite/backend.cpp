// The SQLite backend: one file opened through the SQLite library, the
// gateway's functions registered on it, the catalog in its GW_ tables.

#include "db/backend_p.h"
#include "db/errors.h"
#include "db/sql/catalog_reader.h"
#include "db/sql/generator.h"
#include "db/sqlite/sqlite_p.h"

namespace db::sql {

namespace {

// Holds one SQLite connection for a handle and carries out the gateway's operations on it, mostly
// by passing them to the free functions of db::sql. Where a method has the same name as such a
// function, the call is written with sql::, because the unqualified name would find the method
// itself and recurse.
class SqliteBackend final : public Backend
{
public:
    ~SqliteBackend() override
    {
        // Members are destroyed only after this body has run, so the statement is released by hand
        // while its connection is still open.
        schemaVersionStmt.reset();
        if (db)
            sqlite3_close_v2(db);
    }

    Target target() const override { return Target::SQLite; }
    const char *name() const override { return "sqlite"; }
    bool remote() const override { return false; }

    void open(kevra_db_handle &h, const QString &path, const QStringList &params) override { openFile(h, path, params); }

    std::unique_ptr<CatalogReader> catalog(kevra_db_handle &h) override { return makeSqliteCatalog(h); }
    std::unique_ptr<Generator> generator(kevra_db_handle &) override { return makeSqliteGenerator(); }

    // Drops the handle's caches when the schema version differs from the one they were made for.
    // The stored version starts at -1, so the first version read always counts as a change. A
    // failed read also gives -1, which clears the caches if a real version was stored before.
    void checkSchema(kevra_db_handle &h) override
    {
        if (!schemaVersionStmt)
            schemaVersionStmt = std::make_unique<Prepared>(prepare(h, QStringLiteral("PRAGMA schema_version")));
        sqlite3_stmt *st = schemaVersionStmt->stmt;
        int version = -1;
        if (sqlite3_step(st) == SQLITE_ROW)
            version = sqlite3_column_int(st, 0);
        // Without the reset the statement would stay active and could hold its read open on the
        // database; it also readies it for the next call.
        sqlite3_reset(st);
        if (version != schemaVersion) {
            clearCaches(h);
            schemaVersion = version;
        }
    }

    void run(kevra_db_handle &h, Translation &tr, const std::vector<Slot> &slotList, const Binds &binds, ResultSet *result) override
    {
        runStatement(h, tr, slotList, binds, result);
    }

    void runProcedure(kevra_db_handle &h, const BlockStep &step, const std::vector<Slot> &slotList, const Binds &binds) override
    {
        runProcedureStep(h, step, slotList, binds);
    }

    void runDdl(kevra_db_handle &h, const QString &text) override
    {
        // one statement (prepare() refuses a second one)
        Prepared st(prepare(h, text));
        int rc;
        // Rows a statement may return are discarded; stepping on to the end is what completes it.
        while ((rc = sqlite3_step(st.stmt)) == SQLITE_ROW) {
        }
        if (rc != SQLITE_DONE)
            throwSqliteError(db, rc);
    }

    void runNative(kevra_db_handle &h, const QString &script) override { sql::runNative(h, script); }

    // A savepoint works inside an open transaction as well as outside one. Inside, releasing it
    // leaves the changes to the transaction's own commit or rollback; outside, SQLite starts a
    // transaction for it and the release commits.
    void beginAtomic(kevra_db_handle &h) override { sql::runNative(h, QStringLiteral("SAVEPOINT gw_block")); }
    void commitAtomic(kevra_db_handle &h) override { sql::runNative(h, QStringLiteral("RELEASE gw_block")); }
    void abortAtomic(kevra_db_handle &) noexcept override
    {
        // ROLLBACK TO undoes the changes but keeps the savepoint on the stack, so RELEASE must
        // follow to remove it. The result is ignored because this method may not throw.
        sqlite3_exec(db, "ROLLBACK TO gw_block; RELEASE gw_block", nullptr, nullptr, nullptr);
    }

    void endTransaction(kevra_db_handle &h, bool commit) override
    {
        // Autocommit is off only while a transaction is open; with none open, SQLite would answer
        // COMMIT or ROLLBACK with an error.
        if (!sqlite3_get_autocommit(db))
            sql::runNative(h, commit ? QStringLiteral("COMMIT") : QStringLiteral("ROLLBACK"));
    }

    // Replaces the session's roles as a whole. The new list is gathered aside and assigned after
    // the loop, so an unknown role or a bad password throws and leaves the earlier roles as they
    // were. A role named without a password is refused just like one with a wrong password.
    void setRoles(kevra_db_handle &h, const Translation &tr) override
    {
        if (tr.roleNone) {
            h.roles.clear();
            return;
        }
        QStringList enabled;
        for (const auto &[role, password] : tr.roles) {
            if (role == QLatin1String("ALL")) {
                continue;
            }
            const QByteArray hash = roleHash(h, role);
            if (hash.isEmpty())
                throw DatabaseError(1919, QStringLiteral("role '%1' does not exist").arg(role));
            if (password.isEmpty() || !verifyHash(hash, password))
                throw DatabaseError(1979, QStringLiteral("missing or invalid password for role '%1'").arg(role));
            enabled << role;
        }
        h.roles = enabled;
    }

    // SQLite connections each begin their own read at the same time; there
    // is no picture to share.
    bool beginReadSnapshot(kevra_db_handle &h, QByteArray *) override { return sql::beginReadSnapshot(h); }
    void endReadSnapshot(kevra_db_handle &h) noexcept override { sql::endReadSnapshot(h); }

    std::shared_ptr<const Routine> findRoutine(kevra_db_handle &h, const QString &name) override { return sql::findRoutine(h, name); }
    void createRoutine(kevra_db_handle &h, const QString &name, const QString &kind, const QStringList &params, const QString &body) override
    {
        storeRoutine(h, name, kind, params, body);
    }
    void installCatalog(kevra_db_handle &h) override { installCatalogTables(h); }
    void createUser(kevra_db_handle &h, const QString &name, const QString &password, HashCost cost) override
    {
        storeCredential(h, "GW_USER", name, password, cost);
    }
    void createRole(kevra_db_handle &h, const QString &name, const QString &password, HashCost cost) override
    {
        storeCredential(h, "GW_ROLE", name, password, cost);
    }
    void declareSessionTable(kevra_db_handle &h, const QString &name) override { sql::declareSessionTable(h, name); }
    void setServerClockOffset(kevra_db_handle &h, double days) override { storeClockOffset(h, days); }
    double serverClock(kevra_db_handle &h) override { return readServerClock(h); }

    // Owned by this object: null until openConnection() sets it, closed in the destructor.
    sqlite3 *db = nullptr;
    // The schema version the handle's caches were made for.
    int schemaVersion = -1;
    // Prepared on the first checkSchema() and reused from then on.
    std::unique_ptr<Prepared> schemaVersionStmt;
};

} // namespace

std::unique_ptr<Backend> makeSqliteBackend()
{
    return std::make_unique<SqliteBackend>();
}

// The cast is unchecked, so the handle must already have a backend and it must be the SQLite one.
sqlite3 *sqliteOf(kevra_db_handle &h)
{
    return static_cast<SqliteBackend &>(*h.backend).db;
}

void openConnection(kevra_db_handle &h, const QString &path, int flags)
{
    if (!h.backend)
        h.backend = makeSqliteBackend();
    auto &backend = static_cast<SqliteBackend &>(*h.backend);
    const QByteArray p = path.toUtf8();
    // SQLite usually hands back a connection even when opening fails. It is kept in the backend,
    // where the error can be read from it and the destructor closes it.
    const int rc = sqlite3_open_v2(p.constData(), &backend.db, flags, nullptr);
    if (rc != SQLITE_OK)
        throwSqliteError(backend.db, rc);
}

} // namespace db::sql
