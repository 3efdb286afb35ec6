// PostgreSQL connections: logging in through libpq, preparing the session,
// commands, transactions, roles and read snapshots (errors in Oracle's
// words: errors.cpp; dates: dates.cpp).

#include "db/errors.h"
#include "db/postgresql/pg_p.h"

#include <QRegularExpression>
#include <QTimeZone>

#include <libpq-fe.h>

#include <poll.h>

#include <cerrno>
#include <chrono>
#include <cmath>
#include <functional>

namespace db::sql::pg {

Result::~Result()
{
    PQclear(m_r);
}

Result &Result::operator=(Result &&other) noexcept
{
    if (this != &other) {
        PQclear(m_r);
        m_r = std::exchange(other.m_r, nullptr);
    }
    return *this;
}

bool Result::ok() const
{
    const ExecStatusType status = PQresultStatus(m_r);
    return m_r && (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK);
}

QByteArray Result::sqlState() const
{
    const char *state = m_r ? PQresultErrorField(m_r, PG_DIAG_SQLSTATE) : nullptr;
    return state ? QByteArray(state) : QByteArray();
}

bool isUri(const QString &path)
{
    return path.startsWith(QLatin1String("postgresql://"), Qt::CaseInsensitive) || path.startsWith(QLatin1String("postgres://"), Qt::CaseInsensitive);
}

QString quotedIdentifier(kevra_db_handle &h, const QString &name)
{
    const QByteArray n = name.toUtf8();
    char *quoted = PQescapeIdentifier(connection(h).pg, n.constData(), size_t(n.size()));
    if (!quoted)
        throwError(h, nullptr);
    const QString result = QString::fromUtf8(quoted);
    PQfreemem(quoted);
    return result;
}

QString quotedLiteral(kevra_db_handle &h, const QByteArray &value)
{
    char *quoted = PQescapeLiteral(connection(h).pg, value.constData(), size_t(value.size()));
    if (!quoted)
        throwError(h, nullptr);
    const QString result = QString::fromUtf8(quoted);
    PQfreemem(quoted);
    return result;
}

void ensureConnected(kevra_db_handle &h)
{
    if (!connection(h).pg)
        throw DatabaseError(3114, QStringLiteral("not connected to ORACLE"));
    if (PQstatus(connection(h).pg) == CONNECTION_BAD)
        throw DatabaseError(3113, QStringLiteral("end-of-file on communication channel"));
}

Result exec(kevra_db_handle &h, const char *sql)
{
    ensureConnected(h);
    Result r(PQexec(connection(h).pg, sql));
    if (!r.ok())
        throwError(h, r.get());
    return r;
}

Result execParams(kevra_db_handle &h, const QString &sql, const QStringList &params)
{
    std::vector<QByteArray> values;
    values.reserve(size_t(params.size()));
    std::vector<const char *> pointers;
    for (const QString &p : params) {
        values.push_back(p.toUtf8());
        pointers.push_back(p.isNull() ? nullptr : values.back().constData());
    }
    const QByteArray text = sql.toUtf8();
    Result r(PQexecParams(connection(h).pg, text.constData(), int(pointers.size()), nullptr, pointers.data(), nullptr, nullptr, 0));
    if (!r.ok())
        throwError(h, r.get());
    return r;
}

void runGuarded(kevra_db_handle &h, const std::function<PGresult *()> &run, const QString &verb)
{
    ensureConnected(h);
    // Inside a transaction a failure would end it for all that follows; a
    // savepoint takes back only this, as on Oracle.
    const bool savepoint = !connection(h).pgAtomic && PQtransactionStatus(connection(h).pg) == PQTRANS_INTRANS;
    if (savepoint)
        exec(h, "SAVEPOINT gw_statement");
    Result r(run());
    if (r.ok()) {
        if (savepoint && PQtransactionStatus(connection(h).pg) == PQTRANS_INTRANS)
            exec(h, "RELEASE SAVEPOINT gw_statement");
        return;
    }
    if (savepoint && PQtransactionStatus(connection(h).pg) == PQTRANS_INERROR)
        PQclear(PQexec(connection(h).pg, "ROLLBACK TO SAVEPOINT gw_statement; RELEASE SAVEPOINT gw_statement"));
    throwError(h, r.get(), verb);
}

void runNative(kevra_db_handle &h, const QString &script)
{
    const QByteArray text = script.toUtf8();
    runGuarded(h, [&] { return PQexec(connection(h).pg, text.constData()); });
}

// ---------------------------------------------------------------- opening

namespace {

const DatabaseError loginDenied()
{
    return DatabaseError(1017, QStringLiteral("invalid username/password; logon denied"));
}

// Waits for libpq's connection to finish; false after the time allowed.
// reachedTls: whether the server answered and the TLS handshake began.
bool pollConnection(PGconn *conn, bool *reachedTls)
{
    using Clock = std::chrono::steady_clock;
    const Clock::time_point deadline = Clock::now() + std::chrono::seconds(30);
    PostgresPollingStatusType status = PGRES_POLLING_WRITING;
    while (status != PGRES_POLLING_OK && status != PGRES_POLLING_FAILED) {
        pollfd fd {};
        fd.fd = PQsocket(conn);
        fd.events = status == PGRES_POLLING_READING ? POLLIN : POLLOUT;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0 || fd.fd < 0)
            return fd.fd >= 0 ? false : (PQconnectPoll(conn), true);
        const int n = ::poll(&fd, 1, int(left));
        if (n < 0 && errno != EINTR)
            return true; // PQconnectPoll reports the failure
        if (n == 0)
            return false;
        if (PQstatus(conn) == CONNECTION_SSL_STARTUP)
            *reachedTls = true;
        status = PQconnectPoll(conn);
        if (PQstatus(conn) == CONNECTION_SSL_STARTUP)
            *reachedTls = true;
    }
    return true;
}

// Whether the connection's parameters (the URI's sslmode, or PGSSLMODE)
// insist on TLS.
bool requiresTls(PGconn *conn)
{
    bool required = false;
    if (PQconninfoOption *options = PQconninfo(conn)) {
        for (PQconninfoOption *o = options; o->keyword; ++o) {
            if (qstrcmp(o->keyword, "sslmode") == 0 && o->val)
                required = qstrcmp(o->val, "require") == 0 || qstrcmp(o->val, "verify-ca") == 0 || qstrcmp(o->val, "verify-full") == 0;
        }
        PQconninfoFree(options);
    }
    return required;
}

// Raises the error for a failed connection. The message of libpq was asked
// to carry only the SQLSTATE, so that no server text is read here.
[[noreturn]] void throwConnectError(PGconn *conn, bool timedOut, bool reachedTls)
{
    if (timedOut)
        throw DatabaseError(12170, QStringLiteral("TNS:Connect timeout occurred"));
    const QString message = QString::fromUtf8(PQerrorMessage(conn));
    static const QRegularExpression statePattern(QStringLiteral(":  ([0-9A-Z]{5})\\s*$"), QRegularExpression::MultilineOption);
    const QString state = statePattern.match(message).captured(1);
    if (state == QLatin1String("28P01") || state == QLatin1String("28000"))
        throw loginDenied();
    if (state == QLatin1String("3D000"))
        throw DatabaseError(12154, QStringLiteral("TNS:could not resolve the connect identifier specified: the database does not exist"));
    if (state == QLatin1String("53300"))
        throw DatabaseError(18, QStringLiteral("maximum number of sessions exceeded"));
    if (state == QLatin1String("57P03"))
        throw DatabaseError(1033, QStringLiteral("ORACLE initialization or shutdown in progress"));
    // No CONNECT on the database: a login of another database.
    if (state == QLatin1String("42501"))
        throw DatabaseError(1045, QStringLiteral("user lacks CREATE SESSION privilege; logon denied"));
    if (!state.isEmpty())
        throw DatabaseError(12537, QStringLiteral("TNS:connection closed (%1)").arg(state));
    // TLS demanded and the server answered, but no secure channel came of
    // it: the server refused TLS, or its certificate did not verify
    // (libpq's own words tell the two apart, in English).
    if (reachedTls && requiresTls(conn)) {
        if (message.contains(QLatin1String("certificate"), Qt::CaseInsensitive) || message.contains(QLatin1String("verify"), Qt::CaseInsensitive) || message.contains(QLatin1String("does not match host name"), Qt::CaseInsensitive))
            throw DatabaseError(29024, QStringLiteral("Certificate validation failure"));
        throw DatabaseError(28862, QStringLiteral("SSL connection failed"));
    }
    // A client-side certificate problem before any server was asked (a
    // root certificate file that is missing or unreadable).
    if (requiresTls(conn) && (message.contains(QLatin1String("root certificate"), Qt::CaseInsensitive) || message.contains(QLatin1String("sslrootcert"), Qt::CaseInsensitive)))
        throw DatabaseError(29024, QStringLiteral("Certificate validation failure"));
    // Refused before any server answered: no password at hand, or no server.
    if (PQconnectionNeedsPassword(conn))
        throw loginDenied();
    throw DatabaseError(12541, QStringLiteral("TNS:no listener"));
}

// Names in the SESSION_TABLES setting that are plain SCHEMA.TABLE names.
QStringList sessionTableNames(const QString &setting)
{
    static const QRegularExpression name(QStringLiteral("^[A-Z_][A-Z0-9_$#]*\\.[A-Z_][A-Z0-9_$#]*$"));
    QStringList names;
    for (const QString &part : setting.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const QString n = part.trimmed().toUpper();
        if (name.match(n).hasMatch() && !names.contains(n))
            names << n;
    }
    return names;
}

} // namespace

void createSessionTable(kevra_db_handle &h, const QString &oracleName)
{
    if (connection(h).sessionTables.contains(oracleName))
        return;
    const QString schema = oracleName.section(QLatin1Char('.'), 0, 0).toLower();
    const QString table = oracleName.section(QLatin1Char('.'), 1, 1).toLower();
    const QString source = quotedIdentifier(h, schema) + QLatin1Char('.') + quotedIdentifier(h, table);
    Result exists = execParams(h, QStringLiteral("SELECT to_regclass($1) IS NOT NULL"), {source});
    if (QByteArray(PQgetvalue(exists.get(), 0, 0)) != "t")
        return;
    // The copy belongs to the login; a role it enables with SET ROLE uses it
    // as well. No other session can reach a temporary table, whatever its
    // grants.
    const QString copy = QStringLiteral("pg_temp.") + quotedIdentifier(h, schema + QStringLiteral("__") + table);
    runNative(h, QStringLiteral("CREATE TEMP TABLE %1 (LIKE %2 INCLUDING DEFAULTS INCLUDING CONSTRAINTS INCLUDING INDEXES);"
                                " GRANT SELECT, INSERT, UPDATE, DELETE ON %1 TO PUBLIC")
                     .arg(copy, source));
    connection(h).sessionTables << oracleName;
}

void open(kevra_db_handle &h, const QString &uri, const QStringList &params)
{
    const QByteArray u = uri.toUtf8();
    {
        char *parseError = nullptr;
        PQconninfoOption *options = PQconninfoParse(u.constData(), &parseError);
        if (!options) {
            PQfreemem(parseError);
            throw DatabaseError(12154, QStringLiteral("TNS:could not resolve the connect identifier specified"));
        }
        bool hasPassword = false;
        for (PQconninfoOption *o = options; o->keyword; ++o)
            hasPassword = hasPassword || (qstrcmp(o->keyword, "password") == 0 && o->val && *o->val);
        PQconninfoFree(options);
        // Anything in the URI shows in process lists and logs.
        if (hasPassword)
            throw DatabaseError(12162, QStringLiteral("TNS:net service name is incorrectly specified: "
                                                      "the connection URI holds a password; give it as PASSWORD "
                                                      "or in the password file instead"));
    }

    const QString user = paramValue(params, QStringLiteral("USER NAME")).trimmed();
    const QString password = paramValue(params, QStringLiteral("PASSWORD"));
    if (!user.isEmpty() && password.isEmpty())
        throw loginDenied();
    const QByteArray userValue = user.toLower().toUtf8();
    const QByteArray passwordValue = password.toUtf8();
    std::vector<const char *> keywords {"dbname", "client_encoding", "fallback_application_name"};
    std::vector<const char *> values {u.constData(), "UTF8", "kevra"};
    if (!user.isEmpty()) {
        keywords.insert(keywords.end(), {"user", "password"});
        values.insert(values.end(), {userValue.constData(), passwordValue.constData()});
    }
    keywords.push_back(nullptr);
    values.push_back(nullptr);

    connection(h).pg = PQconnectStartParams(keywords.data(), values.data(), 1);
    if (!connection(h).pg)
        throw DatabaseError(4030, QStringLiteral("out of process memory"));
    PQsetErrorVerbosity(connection(h).pg, PQERRORS_SQLSTATE);
    bool reachedTls = false;
    if (PQstatus(connection(h).pg) == CONNECTION_BAD)
        throwConnectError(connection(h).pg, false, reachedTls);
    const bool finished = pollConnection(connection(h).pg, &reachedTls);
    if (!finished || PQstatus(connection(h).pg) != CONNECTION_OK)
        throwConnectError(connection(h).pg, !finished, reachedTls);
    PQsetErrorVerbosity(connection(h).pg, PQERRORS_DEFAULT);
    // The server's notices ("already exists, skipping") are no one's business.
    PQsetNoticeProcessor(
        connection(h).pg, [](void *, const char *) {}, nullptr);

    // Dates in ISO style, the wait for a lock as long as on a database file.
    exec(h, "SET DateStyle = ISO; SET IntervalStyle = postgres; SET lock_timeout = '5s'");
    // SYSDATE is local time: this computer's zone, when the server knows it.
    const QString zone = QString::fromUtf8(QTimeZone::systemTimeZoneId());
    if (!zone.isEmpty()) {
        const QByteArray z = zone.toUtf8();
        const char *value = z.constData();
        Result(PQexecParams(connection(h).pg, "SELECT set_config('TimeZone', $1, false)", 1, nullptr, &value, nullptr, nullptr, 0));
    }
    Result who = exec(h, "SELECT upper(session_user::text), to_regclass('kevra_gw.gw_setting') IS NOT NULL");
    h.user = QString::fromUtf8(PQgetvalue(who.get(), 0, 0));
    if (QByteArray(PQgetvalue(who.get(), 0, 1)) == "t") {
        Result setting = exec(h, "SELECT value FROM kevra_gw.gw_setting WHERE name = 'SESSION_TABLES'");
        if (PQntuples(setting.get()) > 0)
            for (const QString &name : sessionTableNames(QString::fromUtf8(PQgetvalue(setting.get(), 0, 0))))
                createSessionTable(h, name);
    }
}

// ---------------------------------------------------------------- transactions

namespace {

bool inTransaction(kevra_db_handle &h)
{
    return PQtransactionStatus(connection(h).pg) != PQTRANS_IDLE;
}

void quietly(kevra_db_handle &h, const char *sql) noexcept
{
    PQclear(PQexec(connection(h).pg, sql));
}

} // namespace

void beginAtomic(kevra_db_handle &h)
{
    connection(h).pgAtomicTransaction = !inTransaction(h);
    exec(h, connection(h).pgAtomicTransaction ? "BEGIN" : "SAVEPOINT gw_block");
    connection(h).pgAtomic = true;
}

void commitAtomic(kevra_db_handle &h)
{
    connection(h).pgAtomic = false;
    try {
        exec(h, connection(h).pgAtomicTransaction ? "COMMIT" : "RELEASE SAVEPOINT gw_block");
    } catch (...) {
        if (connection(h).pgAtomicTransaction)
            quietly(h, "ROLLBACK");
        throw;
    }
}

void abortAtomic(kevra_db_handle &h) noexcept
{
    connection(h).pgAtomic = false;
    if (connection(h).pgAtomicTransaction)
        quietly(h, "ROLLBACK");
    else
        quietly(h, "ROLLBACK TO SAVEPOINT gw_block; RELEASE SAVEPOINT gw_block");
}

void endTransaction(kevra_db_handle &h, bool commit)
{
    if (inTransaction(h))
        exec(h, commit ? "COMMIT" : "ROLLBACK");
}

namespace {

// An array literal of text values, each quoted.
QByteArray textArray(const QStringList &items)
{
    QStringList elements;
    for (QString item : items)
        elements << QLatin1Char('"') + item.replace(QLatin1Char('\\'), QLatin1String("\\\\")).replace(QLatin1Char('"'), QLatin1String("\\\"")) + QLatin1Char('"');
    return (QLatin1Char('{') + elements.join(QLatin1Char(',')) + QLatin1Char('}')).toUtf8();
}

} // namespace

void setRoles(kevra_db_handle &h, const std::vector<std::pair<QString, QString>> &roles)
{
    QStringList names, passwords;
    for (const auto &[role, password] : roles) {
        names << role;
        passwords << password;
    }
    // The server checks the passwords and the grants and lets this session
    // become the role for the length of this transaction only
    // (kevra_gw.role_gate); SET ROLE must come inside it. A transaction open
    // already serves (inside a savepoint, so that a refusal leaves it
    // usable), and ends as its owner decides.
    const bool own = !inTransaction(h);
    exec(h, own ? "BEGIN" : "SAVEPOINT gw_set_role");
    try {
        const QByteArray nameArray = textArray(names);
        const QByteArray passwordArray = textArray(passwords);
        const char *values[] = {nameArray.constData(), passwordArray.constData()};
        Result gate(PQexecParams(connection(h).pg, "SELECT kevra_gw.role_gate($1::text[], $2::text[])", 2, nullptr, values, nullptr, nullptr, 0));
        if (!gate.ok()) {
            // A catalog from before the gate: no role can be enabled on it.
            if (gate.sqlState() == "42883" || gate.sqlState() == "3F000")
                throw DatabaseError(1919, QStringLiteral("role '%1' does not exist").arg(names.join(QLatin1Char(','))));
            throwError(h, gate.get());
        }
        const QString role = QString::fromUtf8(PQgetvalue(gate.get(), 0, 0));
        const QByteArray statement = (QStringLiteral("SET ROLE ") + quotedIdentifier(h, role)).toUtf8();
        exec(h, statement.constData());
        exec(h, own ? "COMMIT" : "RELEASE SAVEPOINT gw_set_role");
    } catch (...) {
        quietly(h, own ? "ROLLBACK" : "ROLLBACK TO SAVEPOINT gw_set_role; RELEASE SAVEPOINT gw_set_role");
        throw;
    }
}

void resetRole(kevra_db_handle &h)
{
    exec(h, "RESET ROLE");
}

bool beginReadSnapshot(kevra_db_handle &h, QByteArray *shared)
{
    if (PQstatus(connection(h).pg) != CONNECTION_OK)
        throwError(h, nullptr);
    if (inTransaction(h))
        return false; // the transaction open already gives the picture
    try {
        exec(h, "BEGIN ISOLATION LEVEL REPEATABLE READ");
        bool imported = false;
        if (shared && !shared->isEmpty()) {
            // The picture of the session's first handle, while it lasts.
            char *literal = PQescapeLiteral(connection(h).pg, shared->constData(), size_t(shared->size()));
            if (!literal)
                throwError(h, nullptr);
            const QByteArray set = QByteArray("SET TRANSACTION SNAPSHOT ") + literal;
            PQfreemem(literal);
            Result r(PQexec(connection(h).pg, set.constData()));
            imported = r.ok();
            if (!imported) { // that handle has ended its picture: take an own one
                quietly(h, "ROLLBACK");
                exec(h, "BEGIN ISOLATION LEVEL REPEATABLE READ");
            }
        }
        if (imported)
            return true;
        // The first read fixes the picture now, not at the run's first statement.
        if (shared) {
            Result r = exec(h, "SELECT pg_export_snapshot()");
            *shared = QByteArray(PQgetvalue(r.get(), 0, 0));
        } else {
            exec(h, "SELECT 1");
        }
    } catch (...) {
        quietly(h, "ROLLBACK");
        throw;
    }
    return true;
}

void endReadSnapshot(kevra_db_handle &h) noexcept
{
    if (!connection(h).pg || !inTransaction(h))
        return; // a statement of the run ended the transaction already
    // Writes made on this connection during the run keep their usual
    // autocommit fate.
    Result r(PQexec(connection(h).pg, "COMMIT"));
    if (!r.ok())
        quietly(h, "ROLLBACK");
}

} // namespace db::sql::pg
