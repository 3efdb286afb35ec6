// The gateway's catalog on PostgreSQL: the embedded scripts, logins as
// server roles, gateway roles, settings and session-private tables.

#include "db/errors.h"
#include "db/postgresql/pg_p.h"
#include "db/postgresql/pg_scripts_p.h"

#include <QLocale>
#include <QRegularExpression>

#include <libpq-fe.h>

namespace db::sql::pg {

namespace {

// Role names are plain identifiers; the server keeps them lower case.
QString roleName(const QString &name)
{
    const QString n = name.trimmed();
    bool plain = !n.isEmpty() && n.size() <= 63 && (n.at(0).isLetter() || n.at(0) == QLatin1Char('_'));
    for (QChar c : n)
        plain = plain && c.unicode() < 128 && (c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('$'));
    if (!plain)
        throw DatabaseError(1935, QStringLiteral("missing user or role name"));
    return n.toLower();
}

bool roleExists(kevra_db_handle &h, const QString &role)
{
    Result r = execParams(h, QStringLiteral("SELECT 1 FROM pg_roles WHERE rolname = $1"), {role});
    return PQntuples(r.get()) > 0;
}

void storeSetting(kevra_db_handle &h, const QString &name, const QString &value)
{
    execParams(h, QStringLiteral("INSERT INTO kevra_gw.gw_setting (name, value) VALUES ($1, $2) "
                                 "ON CONFLICT (name) DO UPDATE SET value = EXCLUDED.value"),
               {name, value});
}

} // namespace

void installCatalog(kevra_db_handle &h)
{
    exec(h, "BEGIN");
    try {
        for (const EmbeddedScript *s = kScripts; s->name; ++s)
            exec(h, s->text);
        exec(h, "COMMIT");
    } catch (...) {
        PQclear(PQexec(h.pg, "ROLLBACK"));
        throw;
    }
}

void createUser(kevra_db_handle &h, const QString &name, const QString &password)
{
    const QString role = roleName(name);
    if (password.isEmpty())
        throw DatabaseError(1005, QStringLiteral("null password given; logon denied"));
    // The server gets a SCRAM verifier, never the password.
    const QByteArray pw = password.toUtf8();
    const QByteArray user = role.toUtf8();
    char *verifier = PQencryptPasswordConn(h.pg, pw.constData(), user.constData(), "scram-sha-256");
    if (!verifier)
        throwError(h, nullptr);
    const QByteArray secret(verifier);
    PQfreemem(verifier);

    const QString ident = quotedIdentifier(h, role);
    QString script = roleExists(h, role) ? QStringLiteral("ALTER ROLE %1 WITH LOGIN NOINHERIT PASSWORD %2;")
                                         : QStringLiteral("CREATE ROLE %1 LOGIN NOINHERIT PASSWORD %2;");
    script = script.arg(ident, quotedLiteral(h, secret));
    // Every gateway role, made before or after the login, to be enabled by
    // SET ROLE with its password (postgresql/10-catalog.sql).
    script += QStringLiteral(" GRANT kevra_gw_logins TO %1;").arg(ident);
    runNative(h, script); // one implicit transaction
}

void createRole(kevra_db_handle &h, const QString &name, const QByteArray &hash)
{
    const QString role = roleName(name);
    // Roles belong to the whole server: another set-up may create the same
    // one at the same moment, and then it exists, which is all we need.
    if (!roleExists(h, role)) {
        try {
            runNative(h, QStringLiteral("CREATE ROLE %1 NOLOGIN").arg(quotedIdentifier(h, role)));
        } catch (const DatabaseError &) {
            if (!roleExists(h, role))
                throw;
        }
    }
    exec(h, "BEGIN");
    try {
        execParams(h, QStringLiteral("INSERT INTO kevra_gw.gw_role (name, password_hash) VALUES ($1, $2) "
                                     "ON CONFLICT (name) DO UPDATE SET password_hash = EXCLUDED.password_hash"),
                   {role.toUpper(), QString::fromLatin1(hash)});
        // Every login, made before or after the role, may enable it.
        runNative(h, QStringLiteral("GRANT %1 TO kevra_gw_logins").arg(quotedIdentifier(h, role)));
        exec(h, "COMMIT");
    } catch (...) {
        PQclear(PQexec(h.pg, "ROLLBACK"));
        throw;
    }
}

void setServerClockOffset(kevra_db_handle &h, double days)
{
    storeSetting(h, QStringLiteral("CLOCK_OFFSET"), QString::number(days, 'g', QLocale::FloatingPointShortest));
}

double serverClock(kevra_db_handle &h)
{
    Result r = exec(h, "SELECT kevra_gw.sysdate()");
    double days = 0;
    if (PQntuples(r.get()) != 1 || !parseTimestamp(PQgetvalue(r.get(), 0, 0), PQgetlength(r.get(), 0, 0), &days))
        throw DatabaseError(600, QStringLiteral("internal error code, arguments: [sysdate]"));
    return days;
}

void declareSessionTable(kevra_db_handle &h, const QString &name)
{
    const QString oracleName = name.trimmed().toUpper();
    static const QRegularExpression plain(QStringLiteral("^[A-Z_][A-Z0-9_$#]*\\.[A-Z_][A-Z0-9_$#]*$"));
    if (!plain.match(oracleName).hasMatch())
        throw DatabaseError(903, QStringLiteral("invalid table name"));
    Result r = exec(h, "SELECT value FROM kevra_gw.gw_setting WHERE name = 'SESSION_TABLES'");
    QStringList names;
    if (PQntuples(r.get()) > 0)
        names = QString::fromUtf8(PQgetvalue(r.get(), 0, 0)).split(QLatin1Char(','), Qt::SkipEmptyParts);
    if (!names.contains(oracleName)) {
        names << oracleName;
        storeSetting(h, QStringLiteral("SESSION_TABLES"), names.join(QLatin1Char(',')));
    }
    createSessionTable(h, oracleName);
}

} // namespace db::sql::pg
