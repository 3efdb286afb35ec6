#pragma once

// The gateway's SQLite side, shared by its units: the connection, running
// translated statements, errors in Oracle's words and the catalog.

#include "db/catalog.h"
#include "db/gateway.h"
#include "db/handle_p.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <sqlite3.h>

#include <memory>
#include <utility>
#include <vector>

namespace db::sql {

// Owns a prepared statement.
struct Prepared : CachedStatement
{
    sqlite3_stmt *stmt = nullptr;
    Prepared() = default;
    explicit Prepared(sqlite3_stmt *s)
        : stmt(s)
    {
    }
    ~Prepared() override { sqlite3_finalize(stmt); }
    Prepared(const Prepared &) = delete;
    Prepared &operator=(const Prepared &) = delete;
};

// The connection of a handle whose backend is SQLite's.
sqlite3 *sqliteOf(kevra_db_handle &h);
// Gives the handle an SQLite backend connected to the file at path
// (sqlite3_open_v2 flags). Throws DatabaseError.
void openConnection(kevra_db_handle &h, const QString &path, int flags);

// Raises the DatabaseError for the connection's last SQLite error, worded
// like Oracle's; never with statement text or values.
[[noreturn]] void throwSqliteError(sqlite3 *db, int rc);
// Maps an SQLite message to Oracle wording.
std::pair<int, QString> oracleError(const QString &sqliteMessage, int rc);

// One statement, all of the text (ORA-00933 for more).
sqlite3_stmt *prepare(kevra_db_handle &h, const QString &sql);
// Runs SQLite statements separated by ';' as they stand.
void runNative(kevra_db_handle &h, const QString &script);

// Registers the gateway's SQL functions on a new connection.
void registerFunctions(kevra_db_handle &h);

// Runs a query or DML translation (executor.cpp).
void runStatement(kevra_db_handle &h, Translation &tr, const std::vector<Slot> &bindSlots_, const Binds &binds, ResultSet *result);
// Runs a stored procedure's statements with its arguments.
void runProcedure(kevra_db_handle &h, const Routine &r, const std::vector<QVariant> &args);
// Runs the procedure call of a block, its arguments read over the binds.
void runProcedureStep(kevra_db_handle &h, const BlockStep &step, const std::vector<Slot> &bindSlots_, const Binds &binds);

// Catalog (catalog.cpp): stored routines, role hashes, passwords.
std::shared_ptr<const Routine> findRoutine(kevra_db_handle &h, const QString &name);
QByteArray roleHash(kevra_db_handle &h, const QString &role);
bool verifyHash(const QByteArray &hash, const QString &password);
void storeCredential(kevra_db_handle &h, const char *table, const QString &name, const QString &password, HashCost cost);
void installCatalogTables(kevra_db_handle &h);
void storeRoutine(kevra_db_handle &h, const QString &name, const QString &kind, const QStringList &params, const QString &body);
void storeClockOffset(kevra_db_handle &h, double days);
double readServerClock(kevra_db_handle &h);

// Connection (connection.cpp): opening a file and logging in, the
// session-private tables, read snapshots.
void openFile(kevra_db_handle &h, const QString &path, const QStringList &params);
void declareSessionTable(kevra_db_handle &h, const QString &name);
bool beginReadSnapshot(kevra_db_handle &h);
void endReadSnapshot(kevra_db_handle &h) noexcept;

} // namespace db::sql
