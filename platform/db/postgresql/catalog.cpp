// The gateway's catalog on PostgreSQL: the embedded scripts, logins as
// server roles, gateway roles, settings and session-private tables.

#include "db/errors.h"
#include "db/postgresql/pg_p.h"
#include "db/postgresql/pg_scripts_p.h"

#include <QLocale>
#include <QRegularExpression>

#include <libpq-fe.h>
#include <sodium.h>

namespace db::sql::pg {

namespace {

// Role names are plain identifiers; the server keeps them lower case.
QString roleName(const QString &name)
{
    // Accepts 1 to 63 characters, the longest name a standard PostgreSQL server keeps in full. "
    // Clerk_1 " becomes clerk_1, and 1clerk is refused for its leading digit. The test for empty
    // must come first, because at(0) needs a character. The ASCII test is needed because
    // isLetter() also accepts letters such as é.
    const QString n = name.trimmed();
    bool plain = !n.isEmpty() && n.size() <= 63 && (n.at(0).isLetter() || n.at(0) == QLatin1Char('_'));
    for (QChar c : n)
        plain = plain && c.unicode() < 128 && (c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('$'));
    if (!plain)
        throw DatabaseError(1935, QStringLiteral("missing user or role name"));
    return n.toLower();
}

// The comparison is exact, so role must already be in the lower case that roleName() returns.
bool roleExists(kevra_db_handle &h, const QString &role)
{
    Result r = execParams(h, QStringLiteral("SELECT 1 FROM pg_roles WHERE rolname = $1"), {role});
    return PQntuples(r.get()) > 0;
}

// Storing a name again replaces its value, so callers need not know whether the setting exists.
void storeSetting(kevra_db_handle &h, const QString &name, const QString &value)
{
    execParams(h, QStringLiteral("INSERT INTO kevra_gw.gw_setting (name, value) VALUES ($1, $2) "
                                 "ON CONFLICT (name) DO UPDATE SET value = EXCLUDED.value"),
               {name, value});
}

} // namespace

// All scripts run in one transaction, so a failing one leaves nothing of the others behind. The
// list ends at the entry with a null name.
void installCatalog(kevra_db_handle &h)
{
    exec(h, "BEGIN");
    try {
        for (const EmbeddedScript *s = kScripts; s->name; ++s)
            exec(h, s->text);
        exec(h, "COMMIT");
    } catch (...) {
        // Sent straight through PQexec with its outcome ignored, so that the first error is the
        // one passed on.
        PQclear(PQexec(connection(h).pg, "ROLLBACK"));
        throw;
    }
}

// Also serves to change a password: an existing server role is altered instead of created, and the
// inserts skip rows that are already there.
void createUser(kevra_db_handle &h, const QString &name, const QString &password)
{
    const QString role = roleName(name);
    if (password.isEmpty())
        throw DatabaseError(1005, QStringLiteral("null password given; logon denied"));
    // The server gets a SCRAM verifier, never the password.
    const QByteArray pw = password.toUtf8();
    const QByteArray user = role.toUtf8();
    char *verifier = PQencryptPasswordConn(connection(h).pg, pw.constData(), user.constData(), "scram-sha-256");
    // libpq returns null when it cannot build the verifier, and there is then nothing to free.
    if (!verifier)
        throwError(h, nullptr);
    // Copies the text before PQfreemem() releases libpq's buffer.
    const QByteArray secret(verifier);
    PQfreemem(verifier);

    const QString ident = quotedIdentifier(h, role);
    QString script = roleExists(h, role) ? QStringLiteral("ALTER ROLE %1 WITH LOGIN NOINHERIT PASSWORD %2;")
                                         : QStringLiteral("CREATE ROLE %1 LOGIN NOINHERIT PASSWORD %2;");
    // Both values go in with one arg() call, so a percent sign followed by a digit inside the
    // first is not taken for the second placeholder.
    script = script.arg(ident, quotedLiteral(h, secret));
    // This database is open to its own logins only (postgresql/10-catalog.sql),
    // and the login may enable every gateway role of it with the role's
    // password, the roles made later too.
    script += QStringLiteral(" DO $grant$ BEGIN EXECUTE format('GRANT CONNECT ON DATABASE %I TO %I', current_database(), %1); END $grant$;")
                  .arg(quotedLiteral(h, user));
    // The gateway's tables hold the name in upper case and the server in lower case: SCOTT here,
    // scott as the server role. One arg() call fills both places marked %1.
    script += QStringLiteral(" INSERT INTO kevra_gw.gw_login (name) VALUES (%1) ON CONFLICT DO NOTHING;"
                             " INSERT INTO kevra_gw.gw_grant (role, login) SELECT name, %1 FROM kevra_gw.gw_role ON CONFLICT DO NOTHING;")
                  .arg(quotedLiteral(h, role.toUpper().toUtf8()));
    runNative(h, script); // one implicit transaction
}

// The first round hashes salt and password, and each later one hashes the previous digest and the
// password; with rounds = 3 the loop adds two hashes to the first. The result is the scheme name,
// rounds, salt and digest joined by $, the last two in hex (32 and 64 digits). Whatever checks a
// password must repeat the same order and count. The random salt makes the result differ on each
// call, even for the same password.
QByteArray roleVerifier(const QString &password, int rounds)
{
    unsigned char salt[16];
    randombytes_buf(salt, sizeof salt);
    const QByteArray pw = password.toUtf8();
    unsigned char digest[crypto_hash_sha256_BYTES];
    {
        crypto_hash_sha256_state state;
        crypto_hash_sha256_init(&state);
        crypto_hash_sha256_update(&state, salt, sizeof salt);
        crypto_hash_sha256_update(&state, reinterpret_cast<const unsigned char *>(pw.constData()), size_t(pw.size()));
        crypto_hash_sha256_final(&state, digest);
    }
    for (int i = 1; i < rounds; ++i) {
        crypto_hash_sha256_state state;
        crypto_hash_sha256_init(&state);
        crypto_hash_sha256_update(&state, digest, sizeof digest);
        crypto_hash_sha256_update(&state, reinterpret_cast<const unsigned char *>(pw.constData()), size_t(pw.size()));
        crypto_hash_sha256_final(&state, digest);
    }
    return QByteArray("sha256-chain$") + QByteArray::number(rounds) + '$' + QByteArray(reinterpret_cast<const char *>(salt), sizeof salt).toHex() + '$' + QByteArray(reinterpret_cast<const char *>(digest), sizeof digest).toHex();
}

// Makes the server role first and then the gateway's own rows. Calling it for an existing role
// replaces the password hash.
void createRole(kevra_db_handle &h, const QString &name, const QString &password, int rounds)
{
    const QString role = roleName(name);
    if (password.isEmpty())
        throw DatabaseError(1979, QStringLiteral("missing or invalid password for role '%1'").arg(role.toUpper()));
    // Roles belong to the whole server: another set-up may create the same
    // one at the same moment, and then it exists, which is all we need.
    if (!roleExists(h, role)) {
        try {
            runNative(h, QStringLiteral("CREATE ROLE %1 NOLOGIN").arg(quotedIdentifier(h, role)));
        } catch (const DatabaseError &) {
            // The failure is dropped only if the role exists by now; otherwise the original error
            // goes on to the caller.
            if (!roleExists(h, role))
                throw;
        }
    }
    // The two inserts succeed or fail together. The server role was made outside this transaction,
    // so it stays after a rollback, and a later call finds it and carries on.
    exec(h, "BEGIN");
    try {
        execParams(h, QStringLiteral("INSERT INTO kevra_gw.gw_role (name, password_hash) VALUES ($1, $2) "
                                     "ON CONFLICT (name) DO UPDATE SET password_hash = EXCLUDED.password_hash"),
                   {role.toUpper(), QString::fromLatin1(roleVerifier(password, rounds))});
        // Every login of this database, made before or after the role, may
        // enable it with its password (kevra_gw.role_gate).
        execParams(h, QStringLiteral("INSERT INTO kevra_gw.gw_grant (role, login) SELECT $1, name FROM kevra_gw.gw_login "
                                     "ON CONFLICT DO NOTHING"),
                   {role.toUpper()});
        exec(h, "COMMIT");
    } catch (...) {
        PQclear(PQexec(connection(h).pg, "ROLLBACK"));
        throw;
    }
}

void setServerClockOffset(kevra_db_handle &h, double days)
{
    // Writes the shortest text that reads back as exactly the same number, so no precision is
    // lost. The unit is days: 0.5 is twelve hours.
    storeSetting(h, QStringLiteral("CLOCK_OFFSET"), QString::number(days, 'g', QLocale::FloatingPointShortest));
}

double serverClock(kevra_db_handle &h)
{
    Result r = exec(h, "SELECT kevra_gw.sysdate()");
    double days = 0;
    // The row count is tested first, so PQgetvalue() is not asked for a row that does not exist.
    if (PQntuples(r.get()) != 1 || !parseTimestamp(PQgetvalue(r.get(), 0, 0), PQgetlength(r.get(), 0, 0), &days))
        throw DatabaseError(600, QStringLiteral("internal error code, arguments: [sysdate]"));
    return days;
}

// Remembers the table in the SESSION_TABLES setting, a comma-separated list, and then creates it
// through createSessionTable().
void declareSessionTable(kevra_db_handle &h, const QString &name)
{
    const QString oracleName = name.trimmed().toUpper();
    // Needs a schema and a table: " hr.tmp " becomes HR.TMP, while tmp alone is refused. The
    // pattern also rules out commas, which would break the stored list apart.
    static const QRegularExpression plain(QStringLiteral("^[A-Z_][A-Z0-9_$#]*\\.[A-Z_][A-Z0-9_$#]*$"));
    if (!plain.match(oracleName).hasMatch())
        throw DatabaseError(903, QStringLiteral("invalid table name"));
    Result r = exec(h, "SELECT value FROM kevra_gw.gw_setting WHERE name = 'SESSION_TABLES'");
    QStringList names;
    // With no such setting yet the list starts empty, and the first declaration creates the row.
    if (PQntuples(r.get()) > 0)
        names = QString::fromUtf8(PQgetvalue(r.get(), 0, 0)).split(QLatin1Char(','), Qt::SkipEmptyParts);
    // A table already listed is not stored twice, but createSessionTable() below is called for it
    // all the same.
    if (!names.contains(oracleName)) {
        names << oracleName;
        storeSetting(h, QStringLiteral("SESSION_TABLES"), names.join(QLatin1Char(',')));
    }
    createSessionTable(h, oracleName);
}

} // namespace db::sql::pg
