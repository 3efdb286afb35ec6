// The gateway's catalog on SQLite: logins and roles with their password
// hashes, settings, stored routines, and the server clock.

#include "db/catalog.h"
#include "core/datetime.h"
#include "db/backend_p.h"
#include "db/errors.h"
#include "db/sql/tokenizer.h"
#include "db/sqlite/sqlite_p.h"

#include <QFileInfo>

#include <sodium.h>

#include <cmath>

namespace db::sql {

// Cuts a routine body into its statements at the ';' operators the tokenizer reports, so the split
// follows tokens and not raw characters. The End token closes the last piece, which is why a body
// without a final ';' keeps its last statement. "A; B" gives "A" and "B", and "A;;" gives just
// "A", as blank pieces are dropped.
static std::vector<QString> splitStatements(const QString &body)
{
    std::vector<QString> out;
    const std::vector<Token> tokens = tokenize(body, true);
    int start = 0;
    for (const Token &t : tokens) {
        if (t.isOp(";") || t.kind == TokenKind::End) {
            const QString piece = body.mid(start, t.offset - start).trimmed();
            if (!piece.isEmpty())
                out.push_back(piece);
            start = t.offset + t.length;
        }
    }
    return out;
}

// Looks a routine up by its upper-case name, first in the handle's cache and then in GW_ROUTINE.
// The result is null when there is no such row or the query can't be prepared, so callers must
// test it.
std::shared_ptr<const Routine> findRoutine(kevra_db_handle &h, const QString &name)
{
    const QString key = name.toUpper();
    if (auto it = h.routines.constFind(key); it != h.routines.constEnd())
        return *it;
    std::shared_ptr<const Routine> result;
    sqlite3_stmt *raw = nullptr;
    // Prepared directly rather than through prepare(), which would throw: here a file that lacks
    // the table has no routines.
    if (sqlite3_prepare_v2(sqliteOf(h), "SELECT KIND, PARAMS, BODY FROM GW_ROUTINE WHERE NAME = ?1", -1, &raw, nullptr) == SQLITE_OK) {
        Prepared st(raw);
        const QByteArray k = key.toUtf8();
        sqlite3_bind_text(raw, 1, k.constData(), int(k.size()), SQLITE_TRANSIENT);
        if (sqlite3_step(raw) == SQLITE_ROW) {
            auto r = std::make_shared<Routine>();
            r->name = key;
            r->kind = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(raw, 0))).toUpper();
            const QString params = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(raw, 1)));
            // Skipping empty parts makes an empty PARAMS text mean no parameters, not one with an
            // empty name. "a, b" becomes A and B, in the order runProcedure expects its arguments.
            for (const QString &p : params.split(QLatin1Char(','), Qt::SkipEmptyParts))
                r->params << p.trimmed().toUpper();
            r->body = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(raw, 2)));
            // Other kinds keep just the body, which routineColumns prepares as a single statement.
            if (r->kind == QLatin1String("PROCEDURE"))
                r->statements = splitStatements(r->body);
            result = r;
        }
    } else {
        sqlite3_finalize(raw);
    }
    // A miss is not cached, so a routine stored afterwards is found by the next lookup.
    if (result)
        h.routines.insert(key, result);
    return result;
}

// The stored hash of a gateway role; empty when there is no such role.
// SQLite only: on PostgreSQL the server checks role passwords itself.
QByteArray roleHash(kevra_db_handle &h, const QString &role)
{
    // The name is bound as given, while storeCredential writes names in upper case: the caller has
    // to pass the upper-case form to get a match.
    Prepared st(prepare(h, QStringLiteral("SELECT PASSWORD_HASH FROM GW_ROLE WHERE NAME = ?1")));
    const QByteArray r = role.toUtf8();
    sqlite3_bind_text(st.stmt, 1, r.constData(), int(r.size()), SQLITE_TRANSIENT);
    // A failed read (a busy or damaged file) is that failure, never an
    // unknown role.
    const int rc = sqlite3_step(st.stmt);
    if (rc == SQLITE_DONE)
        return QByteArray();
    if (rc != SQLITE_ROW)
        throwSqliteError(sqliteOf(h), rc);
    return QByteArray(reinterpret_cast<const char *>(sqlite3_column_text(st.stmt, 0)));
}

// The salt and the cost limits are part of the hash string, so hashes of either HashCost are
// checked the same way. The password must be encoded as in hashPassword, in UTF-8, or no stored
// hash would match.
bool verifyHash(const QByteArray &hash, const QString &password)
{
    const QByteArray pw = password.toUtf8();
    return crypto_pwhash_str_verify(hash.constData(), pw.constData(), static_cast<unsigned long long>(pw.size())) == 0;
}

static QByteArray hashPassword(const QString &password, HashCost cost)
{
    // sodium_init returns 1 when the library is already set up, so repeated calls pass and just a
    // negative result is a failure.
    if (sodium_init() < 0)
        throw DatabaseError(600, QStringLiteral("internal error code, arguments: [sodium]"));
    char hash[crypto_pwhash_STRBYTES];
    const QByteArray pw = password.toUtf8();
    const bool minimal = cost == HashCost::Minimal;
    // The call draws a fresh salt, so hashing one password twice gives two different strings. It
    // fails when the memory it needs can't be had, hence the out-of-memory error.
    if (crypto_pwhash_str(hash, pw.constData(), static_cast<unsigned long long>(pw.size()),
                          minimal ? crypto_pwhash_OPSLIMIT_MIN : crypto_pwhash_OPSLIMIT_INTERACTIVE,
                          minimal ? crypto_pwhash_MEMLIMIT_MIN : crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0)
        throw DatabaseError(4030, QStringLiteral("out of process memory"));
    return QByteArray(hash);
}

// Writes or replaces the row of a login or role. The table name becomes part of the SQL text,
// since SQLite can't bind an identifier, so it must be a fixed name from the code of a table with
// these two columns. Hashing comes first: if it throws, the old row is still there.
void storeCredential(kevra_db_handle &h, const char *table, const QString &name, const QString &password, HashCost cost)
{
    const QByteArray hash = hashPassword(password, cost);
    Prepared st(prepare(h, QStringLiteral("INSERT OR REPLACE INTO %1 (NAME, PASSWORD_HASH) VALUES (?1, ?2)").arg(QLatin1String(table))));
    const QByteArray n = name.toUpper().toUtf8();
    sqlite3_bind_text(st.stmt, 1, n.constData(), int(n.size()), SQLITE_TRANSIENT);
    sqlite3_bind_text(st.stmt, 2, hash.constData(), int(hash.size()), SQLITE_TRANSIENT);
    const int rc = sqlite3_step(st.stmt);
    if (rc != SQLITE_DONE)
        throwSqliteError(sqliteOf(h), rc);
}

// INSERT OR REPLACE in the store functions relies on NAME being the primary key; without it they
// would add second rows. VALUE has no declared type, so the clock offset stays a number and a text
// setting stays text.
static const char catalogSql[] =
    "CREATE TABLE IF NOT EXISTS GW_USER (NAME TEXT PRIMARY KEY, PASSWORD_HASH TEXT NOT NULL);"
    "CREATE TABLE IF NOT EXISTS GW_ROLE (NAME TEXT PRIMARY KEY, PASSWORD_HASH TEXT NOT NULL);"
    "CREATE TABLE IF NOT EXISTS GW_SETTING (NAME TEXT PRIMARY KEY, VALUE);"
    "CREATE TABLE IF NOT EXISTS GW_ROUTINE (NAME TEXT PRIMARY KEY, KIND TEXT NOT NULL, PARAMS TEXT NOT NULL, BODY TEXT NOT NULL);";

// The script holds several statements, which runNative accepts and prepare() would reject. IF NOT
// EXISTS lets it run again on a file that already has the tables.
void installCatalogTables(kevra_db_handle &h)
{
    runNative(h, QString::fromLatin1(catalogSql));
}

// Name and parameters are stored in upper case because findRoutine searches by an upper-case key.
// The parameters are joined with commas, the separator findRoutine splits at, so a parameter name
// can't contain one.
void storeRoutine(kevra_db_handle &h, const QString &name, const QString &kind, const QStringList &params, const QString &body)
{
    Prepared st(prepare(h, QStringLiteral("INSERT OR REPLACE INTO GW_ROUTINE (NAME, KIND, PARAMS, BODY) VALUES (?1, ?2, ?3, ?4)")));
    const QByteArray values[] = {name.toUpper().toUtf8(), kind.toUtf8(), params.join(QLatin1Char(',')).toUpper().toUtf8(), body.toUtf8()};
    for (int i = 0; i < 4; ++i)
        sqlite3_bind_text(st.stmt, i + 1, values[i].constData(), int(values[i].size()), SQLITE_TRANSIENT);
    const int rc = sqlite3_step(st.stmt);
    if (rc != SQLITE_DONE)
        throwSqliteError(sqliteOf(h), rc);
}

// The offset is in days and is added to the machine's clock by readServerClock: 0.5 puts the
// server clock twelve hours ahead.
void storeClockOffset(kevra_db_handle &h, double days)
{
    Prepared st(prepare(h, QStringLiteral("INSERT OR REPLACE INTO GW_SETTING (NAME, VALUE) VALUES ('CLOCK_OFFSET', ?1)")));
    sqlite3_bind_double(st.stmt, 1, days);
    const int rc = sqlite3_step(st.stmt);
    if (rc != SQLITE_DONE)
        throwSqliteError(sqliteOf(h), rc);
}

// Without a stored offset the row is missing, offset stays 0 and the machine's own time is the
// server's.
double readServerClock(kevra_db_handle &h)
{
    double offset = 0;
    {
        Prepared st(prepare(h, QStringLiteral("SELECT VALUE FROM GW_SETTING WHERE NAME = 'CLOCK_OFFSET'")));
        if (sqlite3_step(st.stmt) == SQLITE_ROW)
            offset = sqlite3_column_double(st.stmt, 0);
    }
    const double days = core::now() + offset;
    // Cuts the time down to whole seconds. The added millionth of a second keeps a second that
    // floating point left just short from being lost: 43199.9999999 counts as 43200, while 43200.7
    // still becomes 43200.
    return std::floor(days * 86400.0 + 1e-6) / 86400.0;
}

} // namespace db::sql

namespace db {

using namespace sql;

// Opens the file, creating it if needed, and adds the catalog and one login. The tables must come
// before the credential, which is written to GW_USER. On a file that already has this login, its
// password is replaced.
void installCatalogFile(const QString &path, const QString &userName, const QString &password, HashCost cost)
{
    kevra_db_handle h;
    openConnection(h, path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    installCatalogTables(h);
    storeCredential(h, "GW_USER", userName, password, cost);
}

// The check comes first because installCatalogFile would open an existing file and write its
// catalog and login into it.
void createDatabaseFile(const QString &path, const QString &userName, const QString &password, HashCost cost)
{
    if (QFileInfo::exists(path))
        throw DatabaseError(1119, QStringLiteral("error in creating database file: the file exists"));
    installCatalogFile(path, userName, password, cost);
}

} // namespace db
