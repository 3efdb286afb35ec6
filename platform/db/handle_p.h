#pragma once

// Internals of an open connection, shared by the gateway's units.

#include "db/session.h"
#include "db/types.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <sqlite3.h>

typedef struct pg_conn PGconn;

#include <memory>
#include <vector>

namespace db::sql {

// The server a connection talks to; the translator writes that server's text.
enum class Target { SQLite,
                    PostgreSQL };

// Type of a value as the translator infers it.
enum class VType { Unknown,
                   Number,
                   Text,
                   Date };

// What a numbered parameter of a translated statement is bound to.
struct Slot
{
    enum Kind { UserBind,
                Sysdate,
                User } kind = UserBind;
    QString name; // upper case, for UserBind
};

struct Routine
{
    QString name;       // upper case, fully qualified
    QString kind;       // FUNCTION, PROCEDURE, TABLE
    QStringList params; // upper case
    QString body;
    std::vector<QString> statements; // PROCEDURE body split at ';'
};

// Owns a prepared statement.
struct Prepared
{
    sqlite3_stmt *stmt = nullptr;
    Prepared() = default;
    explicit Prepared(sqlite3_stmt *s)
        : stmt(s)
    {
    }
    ~Prepared() { sqlite3_finalize(stmt); }
    Prepared(const Prepared &) = delete;
    Prepared &operator=(const Prepared &) = delete;
};

struct Translation;

// One step of an anonymous block.
struct BlockStep
{
    std::shared_ptr<const Routine> procedure; // a procedure call, or
    std::vector<QString> arguments;           // its arguments as expressions of the target
    std::shared_ptr<Translation> statement;   // a statement
};

struct Translation
{
    enum Kind { Query,
                Dml,
                Block,
                SetRole,
                Ddl,
                Commit,
                Rollback,
                Nothing } kind = Query;
    QString text; // the statement in the target's dialect
    std::vector<Slot> bindSlots_;
    std::vector<QString> columnNames; // queries: Oracle names of the output columns
    std::vector<VType> columnTypes;
    std::vector<BlockStep> steps;
    // SET ROLE: roles with their passwords (never cached, never shown).
    std::vector<std::pair<QString, QString>> roles;
    bool roleNone = false;
    std::unique_ptr<Prepared> prepared; // cached statement
    std::vector<int> textWhenNull;      // PostgreSQL: parameters whose NULL goes as text
};

} // namespace db::sql

struct kevra_db_handle
{
    db::sql::Target target = db::sql::Target::SQLite;
    sqlite3 *db = nullptr; // SQLite connections
    PGconn *pg = nullptr;  // PostgreSQL connections
    db::Session *session = nullptr;
    QString path; // the file, or the server's URI (never with a password)
    QString user;
    QStringList roles;
    QHash<QString, QVariant> variables;

    QHash<QString, std::shared_ptr<db::sql::Translation>> translations;
    QHash<QString, std::shared_ptr<const db::sql::Routine>> routines;
    int schemaVersion = -1;
    std::unique_ptr<db::sql::Prepared> schemaVersionStmt;

    // Read snapshots held on the connection, and whether the outermost one
    // began the read transaction that gives it.
    int snapshotDepth = 0;
    bool snapshotTransaction = false;

    // PostgreSQL: the session-private tables (upper-case Oracle names,
    // "KEVRA.KEVRA_SESSION") that have a temporary copy on this connection
    // (pg_temp.kevra__kevra_session).
    QStringList sessionTables;
    // PostgreSQL: statements prepared on the server, by text and parameter
    // types, and how often each text ran before it was prepared.
    QHash<QByteArray, QByteArray> pgPrepared;
    QHash<QByteArray, int> pgRuns;
    int pgPreparedSerial = 0;
    // PostgreSQL: an anonymous block's transaction or savepoint is open, and
    // whether the block began the transaction.
    bool pgAtomic = false;
    bool pgAtomicTransaction = false;

    // Server clock for the statement running now.
    double statementClock = 0;
    bool statementClockValid = false;

    ~kevra_db_handle();
};

namespace db::sql {

// Bound values by upper-case name.
using Binds = QHash<QString, QVariant>;

// Value of the first name=value line whose name matches key (no regard to
// case or surrounding blanks); empty when none.
QString paramValue(const QStringList &params, const QString &key);

// Raises the DatabaseError for the connection's last SQLite error, worded
// like Oracle's; never with statement text or values.
[[noreturn]] void throwSqliteError(sqlite3 *db, int rc);
// Maps an SQLite message to Oracle wording.
std::pair<int, QString> oracleError(const QString &sqliteMessage, int rc);

sqlite3_stmt *prepare(kevra_db_handle &h, const QString &sql);
void runNative(kevra_db_handle &h, const QString &script);

// Registers the gateway's SQL functions on a new connection.
void registerFunctions(kevra_db_handle &h);

// Clears cached translations when the schema changed.
void checkSchema(kevra_db_handle &h);
void clearCaches(kevra_db_handle &h);

// The server clock (computer clock + CLOCK_OFFSET days, whole seconds),
// fixed for one statement.
double statementClock(kevra_db_handle &h);
double readServerClock(kevra_db_handle &h);

// A stored routine by fully qualified upper-case name, or nullptr.
std::shared_ptr<const Routine> findRoutine(kevra_db_handle &h, const QString &name);

std::shared_ptr<Translation> translateStatement(kevra_db_handle &h, const QString &text);

VType typeOfDeclared(const QString &declType);

} // namespace db::sql

namespace db::sql {
bool verifyPassword(const QByteArray &hash, const QString &password);
} // namespace db::sql
