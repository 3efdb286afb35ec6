// PostgreSQL connections: logging in through libpq, preparing the session,
// errors in Oracle's words, transactions, roles and read snapshots.

#include "core/datetime.h"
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

// ---------------------------------------------------------------- errors

namespace {

QString upperName(const char *name)
{
    return name ? QString::fromUtf8(name).toUpper() : QString();
}

// An identifier taken from a server message, upper case, only when it is
// a plain (possibly qualified) name; never anything that could be a value.
QString identifierIn(const QString &message, const QRegularExpression &pattern)
{
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z_][A-Za-z0-9_$#]{0,62}(\\.[A-Za-z_][A-Za-z0-9_$#]{0,62}){0,2}$"));
    const QRegularExpressionMatch m = pattern.match(message);
    if (!m.hasMatch())
        return QString();
    const QString name = m.captured(1);
    if (!plain.match(name).hasMatch())
        return QString();
    QStringList parts;
    for (const QString &p : name.split(QLatin1Char('.')))
        parts << QLatin1Char('"') + p.toUpper() + QLatin1Char('"');
    return parts.join(QLatin1Char('.'));
}

// "SCHEMA.CONSTRAINT" of a constraint failure.
QString constraintName(const PGresult *r)
{
    const QString schema = upperName(PQresultErrorField(r, PG_DIAG_SCHEMA_NAME));
    const QString constraint = upperName(PQresultErrorField(r, PG_DIAG_CONSTRAINT_NAME));
    return schema.isEmpty() ? constraint : schema + QLatin1Char('.') + constraint;
}

std::pair<int, QString> mapState(const QByteArray &state, const PGresult *r, const QString &verb)
{
    const QString message = r ? QString::fromUtf8(PQresultErrorField(r, PG_DIAG_MESSAGE_PRIMARY)) : QString();
    if (state == "23505")
        return {1, QStringLiteral("unique constraint (%1) violated").arg(constraintName(r))};
    if (state == "23502") {
        QStringList parts;
        for (int field : {PG_DIAG_SCHEMA_NAME, PG_DIAG_TABLE_NAME, PG_DIAG_COLUMN_NAME}) {
            const QString part = upperName(PQresultErrorField(r, field));
            if (!part.isEmpty())
                parts << QLatin1Char('"') + part + QLatin1Char('"');
        }
        return {1400, QStringLiteral("cannot insert NULL into (%1)").arg(parts.join(QLatin1Char('.')))};
    }
    if (state == "23503") {
        // The server words the two sides differently; its English words,
        // or else the statement's verb, tell them apart.
        const bool child = message.startsWith(QLatin1String("update or delete")) || (!message.startsWith(QLatin1String("insert or update")) && verb == QLatin1String("DELETE"));
        if (child)
            return {2292, QStringLiteral("integrity constraint (%1) violated - child record found").arg(constraintName(r))};
        return {2291, QStringLiteral("integrity constraint (%1) violated - parent key not found").arg(constraintName(r))};
    }
    if (state == "23514")
        return {2290, QStringLiteral("check constraint (%1) violated").arg(constraintName(r))};
    if (state == "42P01" || state == "3F000")
        return {942, QStringLiteral("table or view does not exist")};
    if (state == "42703") {
        static const QRegularExpression column(QStringLiteral("\"([^\"]+)\""));
        static const QRegularExpression qualified(QStringLiteral("\\s([A-Za-z_][A-Za-z0-9_$#.]*)\\s"));
        QString name = identifierIn(message, column);
        if (name.isEmpty())
            name = identifierIn(message, qualified);
        return {904, name.isEmpty() ? QStringLiteral("invalid identifier") : name + QStringLiteral(": invalid identifier")};
    }
    if (state == "42883") {
        static const QRegularExpression function(QStringLiteral("\\s([A-Za-z_][A-Za-z0-9_$#.]*)\\("));
        const QString name = identifierIn(message, function);
        return {904, name.isEmpty() ? QStringLiteral("invalid identifier") : name + QStringLiteral(": invalid identifier")};
    }
    if (state == "42702")
        return {918, QStringLiteral("column ambiguously defined")};
    if (state == "42803") {
        // A column outside GROUP BY, or an aggregate where none may stand.
        if (message.contains(QLatin1String("GROUP BY")))
            return {979, QStringLiteral("not a GROUP BY expression")};
        return {934, QStringLiteral("group function is not allowed here")};
    }
    if (state == "42P07")
        return {955, QStringLiteral("name is already used by an existing object")};
    // Nesting beyond the stack of the server's parser or its stack depth limit.
    if (state == "54001")
        return {3095, QStringLiteral("expression level is too deep")};
    if (state == "42601") {
        const char *primary = r ? PQresultErrorField(r, PG_DIAG_MESSAGE_PRIMARY) : nullptr;
        if (primary && QByteArray(primary).startsWith("memory exhausted"))
            return {3095, QStringLiteral("expression level is too deep")};
        const char *position = r ? PQresultErrorField(r, PG_DIAG_STATEMENT_POSITION) : nullptr;
        if (position && QByteArray(position) == "1")
            return {900, QStringLiteral("invalid SQL statement")};
        return {933, QStringLiteral("SQL command not properly ended")};
    }
    if (state == "42804" || state == "42846" || state == "42725")
        return {932, QStringLiteral("inconsistent datatypes")};
    if (state == "42501")
        return {1031, QStringLiteral("insufficient privileges")};
    if (state == "55P03")
        return {54, QStringLiteral("resource busy and acquire with NOWAIT specified or timeout expired")};
    if (state == "40P01")
        return {60, QStringLiteral("deadlock detected while waiting for resource")};
    if (state == "40001")
        return {8177, QStringLiteral("can't serialize access for this transaction")};
    if (state == "22P02") {
        // The type names in the message are the same in every language.
        if (message.contains(QLatin1String("timestamp")) || message.contains(QLatin1String("date")))
            return {1861, QStringLiteral("literal does not match format string")};
        return {1722, QStringLiteral("invalid number")};
    }
    if (state == "22007")
        return {1861, QStringLiteral("literal does not match format string")};
    if (state == "22008")
        return {1843, QStringLiteral("not a valid month")};
    if (state == "22012")
        return {1476, QStringLiteral("divisor is equal to zero")};
    if (state == "2201F")
        return {1428, QStringLiteral("argument is out of range")};
    if (state == "22003")
        return {1426, QStringLiteral("numeric overflow")};
    if (state == "22001")
        return {12899, QStringLiteral("value too large for column")};
    if (state == "57014") {
        // The gateway never cancels a statement itself: unless the server
        // says someone asked for it, the session's time limit
        // (statement_timeout) ran out.
        if (message.contains(QLatin1String("user request")))
            return {1013, QStringLiteral("user requested cancel of current operation")};
        return {1013, QStringLiteral("user requested cancel of current operation: the statement's time limit was reached")};
    }
    if (state.startsWith("08") || state == "57P01" || state == "57P02")
        return {3113, QStringLiteral("end-of-file on communication channel")};
    if (state == "P0001") {
        // raise_application_error: "ORA-nnnnn: text", the routine's own words.
        static const QRegularExpression raised(QStringLiteral("^ORA-(\\d{5}): (.*)$"), QRegularExpression::DotMatchesEverythingOption);
        const QRegularExpressionMatch m = raised.match(message);
        if (m.hasMatch())
            return {m.captured(1).toInt(), m.captured(2)};
        return {6510, QStringLiteral("PL/SQL: unhandled user-defined exception")};
    }
    if (state == "0A000")
        return {3001, QStringLiteral("unimplemented feature")};
    if (state == "25P02")
        return {600, QStringLiteral("internal error code, arguments: [current transaction is aborted]")};
    return {600, QStringLiteral("internal error code, arguments: [%1]").arg(QString::fromLatin1(state.isEmpty() ? QByteArray("libpq") : state))};
}

} // namespace

std::pair<int, QString> oracleError(const PGresult *result, const QString &verb)
{
    const char *state = result ? PQresultErrorField(result, PG_DIAG_SQLSTATE) : nullptr;
    return mapState(state ? QByteArray(state) : QByteArray(), result, verb);
}

void throwError(kevra_db_handle &h, const PGresult *result, const QString &verb)
{
    if (!h.pg || PQstatus(h.pg) == CONNECTION_BAD)
        throw DatabaseError(3113, QStringLiteral("end-of-file on communication channel"));
    if (!result)
        throw DatabaseError(600, QStringLiteral("internal error code, arguments: [libpq]"));
    const auto [code, text] = oracleError(result, verb);
    throw DatabaseError(code, text);
}

QString quotedIdentifier(kevra_db_handle &h, const QString &name)
{
    const QByteArray n = name.toUtf8();
    char *quoted = PQescapeIdentifier(h.pg, n.constData(), size_t(n.size()));
    if (!quoted)
        throwError(h, nullptr);
    const QString result = QString::fromUtf8(quoted);
    PQfreemem(quoted);
    return result;
}

QString quotedLiteral(kevra_db_handle &h, const QByteArray &value)
{
    char *quoted = PQescapeLiteral(h.pg, value.constData(), size_t(value.size()));
    if (!quoted)
        throwError(h, nullptr);
    const QString result = QString::fromUtf8(quoted);
    PQfreemem(quoted);
    return result;
}

void ensureConnected(kevra_db_handle &h)
{
    if (!h.pg)
        throw DatabaseError(3114, QStringLiteral("not connected to ORACLE"));
    if (PQstatus(h.pg) == CONNECTION_BAD)
        throw DatabaseError(3113, QStringLiteral("end-of-file on communication channel"));
}

Result exec(kevra_db_handle &h, const char *sql)
{
    ensureConnected(h);
    Result r(PQexec(h.pg, sql));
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
    Result r(PQexecParams(h.pg, text.constData(), int(pointers.size()), nullptr, pointers.data(), nullptr, nullptr, 0));
    if (!r.ok())
        throwError(h, r.get());
    return r;
}

void runGuarded(kevra_db_handle &h, const std::function<PGresult *()> &run, const QString &verb)
{
    ensureConnected(h);
    // Inside a transaction a failure would end it for all that follows; a
    // savepoint takes back only this, as on Oracle.
    const bool savepoint = !h.pgAtomic && PQtransactionStatus(h.pg) == PQTRANS_INTRANS;
    if (savepoint)
        exec(h, "SAVEPOINT gw_statement");
    Result r(run());
    if (r.ok()) {
        if (savepoint && PQtransactionStatus(h.pg) == PQTRANS_INTRANS)
            exec(h, "RELEASE SAVEPOINT gw_statement");
        return;
    }
    if (savepoint && PQtransactionStatus(h.pg) == PQTRANS_INERROR)
        PQclear(PQexec(h.pg, "ROLLBACK TO SAVEPOINT gw_statement; RELEASE SAVEPOINT gw_statement"));
    throwError(h, r.get(), verb);
}

void runNative(kevra_db_handle &h, const QString &script)
{
    const QByteArray text = script.toUtf8();
    runGuarded(h, [&] { return PQexec(h.pg, text.constData()); });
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
    if (h.sessionTables.contains(oracleName))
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
    h.sessionTables << oracleName;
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

    h.pg = PQconnectStartParams(keywords.data(), values.data(), 1);
    if (!h.pg)
        throw DatabaseError(4030, QStringLiteral("out of process memory"));
    PQsetErrorVerbosity(h.pg, PQERRORS_SQLSTATE);
    bool reachedTls = false;
    if (PQstatus(h.pg) == CONNECTION_BAD)
        throwConnectError(h.pg, false, reachedTls);
    const bool finished = pollConnection(h.pg, &reachedTls);
    if (!finished || PQstatus(h.pg) != CONNECTION_OK)
        throwConnectError(h.pg, !finished, reachedTls);
    PQsetErrorVerbosity(h.pg, PQERRORS_DEFAULT);
    // The server's notices ("already exists, skipping") are no one's business.
    PQsetNoticeProcessor(
        h.pg, [](void *, const char *) {}, nullptr);

    // Dates in ISO style, the wait for a lock as long as on a database file.
    exec(h, "SET DateStyle = ISO; SET IntervalStyle = postgres; SET lock_timeout = '5s'");
    // SYSDATE is local time: this computer's zone, when the server knows it.
    const QString zone = QString::fromUtf8(QTimeZone::systemTimeZoneId());
    if (!zone.isEmpty()) {
        const QByteArray z = zone.toUtf8();
        const char *value = z.constData();
        Result(PQexecParams(h.pg, "SELECT set_config('TimeZone', $1, false)", 1, nullptr, &value, nullptr, nullptr, 0));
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
    return PQtransactionStatus(h.pg) != PQTRANS_IDLE;
}

void quietly(kevra_db_handle &h, const char *sql) noexcept
{
    PQclear(PQexec(h.pg, sql));
}

} // namespace

void beginAtomic(kevra_db_handle &h)
{
    h.pgAtomicTransaction = !inTransaction(h);
    exec(h, h.pgAtomicTransaction ? "BEGIN" : "SAVEPOINT gw_block");
    h.pgAtomic = true;
}

void commitAtomic(kevra_db_handle &h)
{
    h.pgAtomic = false;
    try {
        exec(h, h.pgAtomicTransaction ? "COMMIT" : "RELEASE SAVEPOINT gw_block");
    } catch (...) {
        if (h.pgAtomicTransaction)
            quietly(h, "ROLLBACK");
        throw;
    }
}

void abortAtomic(kevra_db_handle &h) noexcept
{
    h.pgAtomic = false;
    if (h.pgAtomicTransaction)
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
        Result gate(PQexecParams(h.pg, "SELECT kevra_gw.role_gate($1::text[], $2::text[])", 2, nullptr, values, nullptr, nullptr, 0));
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
    if (PQstatus(h.pg) != CONNECTION_OK)
        throwError(h, nullptr);
    if (inTransaction(h))
        return false; // the transaction open already gives the picture
    try {
        exec(h, "BEGIN ISOLATION LEVEL REPEATABLE READ");
        bool imported = false;
        if (shared && !shared->isEmpty()) {
            // The picture of the session's first handle, while it lasts.
            char *literal = PQescapeLiteral(h.pg, shared->constData(), size_t(shared->size()));
            if (!literal)
                throwError(h, nullptr);
            const QByteArray set = QByteArray("SET TRANSACTION SNAPSHOT ") + literal;
            PQfreemem(literal);
            Result r(PQexec(h.pg, set.constData()));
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
    if (!h.pg || !inTransaction(h))
        return; // a statement of the run ended the transaction already
    // Writes made on this connection during the run keep their usual
    // autocommit fate.
    Result r(PQexec(h.pg, "COMMIT"));
    if (!r.ok())
        quietly(h, "ROLLBACK");
}

// ---------------------------------------------------------------- dates

namespace {

bool digits(const char *&p, const char *end, int count, int *value)
{
    int v = 0;
    for (int i = 0; i < count; ++i, ++p) {
        if (p >= end || *p < '0' || *p > '9')
            return false;
        v = v * 10 + (*p - '0');
    }
    *value = v;
    return true;
}

} // namespace

bool parseTimestamp(const char *text, int length, double *days)
{
    const char *p = text;
    const char *end = text + length;
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, usec = 0;
    if (!digits(p, end, 4, &year) || p == end || *p++ != '-' || !digits(p, end, 2, &month) || p == end || *p++ != '-' || !digits(p, end, 2, &day))
        return false;
    int offsetSeconds = 0;
    bool hasOffset = false;
    if (p < end && *p == ' ') {
        ++p;
        if (!digits(p, end, 2, &hour) || p == end || *p++ != ':' || !digits(p, end, 2, &minute) || p == end || *p++ != ':' || !digits(p, end, 2, &second))
            return false;
        if (p < end && *p == '.') {
            ++p;
            int scale = 100000;
            while (p < end && *p >= '0' && *p <= '9') {
                usec += (*p - '0') * scale;
                scale /= 10;
                ++p;
            }
        }
        if (p < end && (*p == '+' || *p == '-')) {
            const int sign = *p++ == '-' ? -1 : 1;
            int oh = 0, om = 0, os = 0;
            if (!digits(p, end, 2, &oh))
                return false;
            if (p < end && *p == ':') {
                ++p;
                if (!digits(p, end, 2, &om))
                    return false;
                if (p < end && *p == ':') {
                    ++p;
                    if (!digits(p, end, 2, &os))
                        return false;
                }
            }
            offsetSeconds = sign * (oh * 3600 + om * 60 + os);
            hasOffset = true;
        }
    }
    if (p != end) // BC, infinity, or years beyond 9999
        return false;
    QDateTime value(QDate(year, month, day), QTime(hour, minute, second, usec / 1000));
    if (!value.isValid())
        return false;
    if (hasOffset) {
        value.setTimeZone(QTimeZone(offsetSeconds));
        value = value.toLocalTime();
        value = QDateTime(value.date(), value.time());
    }
    *days = core::fromQDateTime(value);
    return true;
}

QByteArray timestampText(double days)
{
    const QDateTime value = core::toQDateTime(days);
    return value.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")).toLatin1();
}

} // namespace db::sql::pg
