#pragma once

// The gateway's PostgreSQL side, shared by its units: connecting, running
// translated statements through libpq, errors in Oracle's words, read
// snapshots and the catalog.

#include "db/backend_p.h"
#include "db/catalog.h"
#include "db/errors.h"
#include "db/gateway.h"
#include "db/handle_p.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>

#include <functional>
#include <utility>
#include <vector>

typedef struct pg_conn PGconn;
typedef struct pg_result PGresult;

namespace db::sql::pg {

// A PostgreSQL connection and what the gateway keeps about it; owned by the
// handle's backend (backend.cpp).
struct Connection
{
    PGconn *pg = nullptr;
    // The session-private tables (upper-case Oracle names,
    // "KEVRA.KEVRA_SESSION") that have a temporary copy on this connection
    // (pg_temp.kevra__kevra_session).
    QStringList sessionTables;
    // Statements prepared on the server, by text and parameter types, and
    // how often each text ran before it was prepared.
    QHash<QByteArray, QByteArray> pgPrepared;
    QHash<QByteArray, int> pgRuns;
    int pgPreparedSerial = 0;
    // An anonymous block's transaction or savepoint is open, and whether the
    // block began the transaction.
    bool pgAtomic = false;
    bool pgAtomicTransaction = false;
    // A query sent ahead (sendAhead) whose results are still on their way:
    // its statement key and parameter values (nulls apart).
    struct Ahead
    {
        bool active = false;
        QByteArray key;
        std::vector<QByteArray> values;
        std::vector<bool> nulls;
    } ahead;

    Connection() = default;
    ~Connection();
    Connection(const Connection &) = delete;
    Connection &operator=(const Connection &) = delete;
};

// The connection of a handle whose backend is PostgreSQL's.
Connection &connection(kevra_db_handle &h);
const Connection &connection(const kevra_db_handle &h);

// Owns a libpq result.
class Result
{
public:
    Result() = default;
    explicit Result(PGresult *r)
        : m_r(r)
    {
    }
    ~Result();
    Result(Result &&other) noexcept
        : m_r(std::exchange(other.m_r, nullptr))
    {
    }
    Result &operator=(Result &&other) noexcept;
    Result(const Result &) = delete;
    Result &operator=(const Result &) = delete;

    PGresult *get() const { return m_r; }
    // Whether the command succeeded (with or without rows).
    bool ok() const;
    // The SQLSTATE of a failure ("" when none).
    QByteArray sqlState() const;

private:
    PGresult *m_r = nullptr;
};

// Connects the handle to the server of a libpq URI and logs in (see
// Session::openHandle), prepares the session and creates the
// session-private tables. Throws DatabaseError; the caller drops the handle
// on failure, which closes the connection.
void open(kevra_db_handle &h, const QString &uri, const QStringList &params);

// The Oracle number and text for a failed result, from its SQLSTATE and
// fields, never with statement text or values. verb: the statement's first
// word, upper case, when known (tells the two sides of a foreign key apart).
std::pair<int, QString> oracleError(const PGresult *result, const QString &verb = QString());
// Raises the DatabaseError for a failed result, or for the connection's
// state when result is null.
[[noreturn]] void throwError(kevra_db_handle &h, const PGresult *result, const QString &verb = QString());

// Refuses, before anything is sent, a connection that is gone already:
// ORA-03113 (lost), as for the statement that met the loss; ORA-03114
// when there never was one.
void ensureConnected(kevra_db_handle &h);

// An identifier or a literal quoted by the server's own rules, for the
// few statements that cannot take parameters (roles, DDL).
QString quotedIdentifier(kevra_db_handle &h, const QString &name);
QString quotedLiteral(kevra_db_handle &h, const QByteArray &value);

// Runs a command without parameters; throws on failure.
Result exec(kevra_db_handle &h, const char *sql);
// Runs one statement with text parameters; throws on failure.
Result execParams(kevra_db_handle &h, const QString &sql, const QStringList &params);
// Runs a script of statements (the simple protocol, one implicit
// transaction); throws on failure.
void runNative(kevra_db_handle &h, const QString &script);
// Runs a command; inside a transaction between a savepoint and its release,
// so that a failure takes back only the command. Throws on failure.
void runGuarded(kevra_db_handle &h, const std::function<PGresult *()> &run, const QString &verb = QString());

using StaleStatement = db::sql::StaleStatement;

// Runs a query or DML translation with the statement's bind slotList. A
// query sent ahead with the same text and values is not run again: its
// results are taken.
void runStatement(kevra_db_handle &h, Translation &tr, const std::vector<Slot> &slotList, const Binds &binds, ResultSet *result);
// Sends a query to run on the server while the caller goes on, inside a
// read transaction only (where a savepoint takes a failure back); one at a
// time.
void sendAhead(kevra_db_handle &h, Translation &tr, const std::vector<Slot> &slotList, const Binds &binds);
// Takes and lets go the results of a query sent ahead and not asked for, so
// that the connection is free for another command. Never throws: a lost
// connection shows at the next command.
void settle(kevra_db_handle &h) noexcept;
// Runs a DDL statement.
void runDdl(kevra_db_handle &h, const QString &text);

// Brackets around an anonymous block: a transaction of its own, or a
// savepoint inside the one open already.
void beginAtomic(kevra_db_handle &h);
void commitAtomic(kevra_db_handle &h);
void abortAtomic(kevra_db_handle &h) noexcept;

// Ends the open transaction, if any, with COMMIT or ROLLBACK.
void endTransaction(kevra_db_handle &h, bool commit);

// SET ROLE to one or more gateway roles, each with its password, which the
// server checks (kevra_gw.role_gate); SET ROLE NONE.
void setRoles(kevra_db_handle &h, const std::vector<std::pair<QString, QString>> &roles);
void resetRole(kevra_db_handle &h);

// Starts the read transaction of a snapshot; false when a transaction is
// open already (it gives the picture). shared: for a session-wide
// snapshot, the picture the session's handles share (empty: this handle
// exports its own into it).
bool beginReadSnapshot(kevra_db_handle &h, QByteArray *shared);
void endReadSnapshot(kevra_db_handle &h) noexcept;

// The catalog and settings on PostgreSQL.
void installCatalog(kevra_db_handle &h);
void createUser(kevra_db_handle &h, const QString &name, const QString &password);
// A gateway role with what the server checks its password against:
// sha256 chained rounds times over a random salt and the password.
void createRole(kevra_db_handle &h, const QString &name, const QString &password, int rounds);
QByteArray roleVerifier(const QString &password, int rounds);
void setServerClockOffset(kevra_db_handle &h, double days);
double serverClock(kevra_db_handle &h);
void declareSessionTable(kevra_db_handle &h, const QString &name);
// Gives the connection its own empty copy of a session-private table
// ("KEVRA.KEVRA_SESSION" as pg_temp.kevra__kevra_session), unless the table
// is missing or copied already.
void createSessionTable(kevra_db_handle &h, const QString &oracleName);

// Days (the gateway's date value) for a timestamp or date text in ISO
// style; false when it is not one.
bool parseTimestamp(const char *text, int length, double *days);
// ISO text of a date value, to whole milliseconds.
QByteArray timestampText(double days);

} // namespace db::sql::pg
