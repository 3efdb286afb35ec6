// The catalog of a PostgreSQL database, read with read-only queries on
// pg_catalog over the connection's own libpq handle.

#include "db/sql/catalog_reader.h"
#include "db/errors.h"
#include "db/postgresql/pg_p.h"
#include "db/sql/generator.h"
#include "db/sql/tokenizer.h"

#include <QStringList>

#include <libpq-fe.h>

namespace db::sql {

namespace {

// Owns a libpq result.
struct PgResult
{
    PGresult *res = nullptr;
    explicit PgResult(PGresult *r)
        : res(r)
    {
    }
    // PQclear accepts a null pointer, so a call that returned no result at all can be held here
    // too.
    ~PgResult() { PQclear(res); }
    PgResult(const PgResult &) = delete;
    PgResult &operator=(const PgResult &) = delete;
    int rows() const { return PQntuples(res); }
    // PQgetvalue yields an empty string for SQL NULL, so NULL and '' look alike here. The bytes
    // belong to the result; fromUtf8 copies them, so the QString outlives it.
    QString text(int row, int col) const { return QString::fromUtf8(PQgetvalue(res, row, col)); }
    bool isNull(int row, int col) const { return PQgetisnull(res, row, col) != 0; }
};

// Answers each question with a fresh query, except for routines, which are kept in the handle's
// map. Something that isn't found gives an empty list or a null pointer; a failed query or a lost
// connection throws DatabaseError.
class PostgresCatalog : public CatalogReader
{
public:
    explicit PostgresCatalog(kevra_db_handle &h)
        : m_h(h)
    {
    }

    std::vector<Col> tableColumns(const std::vector<QString> &parts) override
    {
        const QString relation = postgresTableName(m_h, parts, false);
        // to_regclass gives NULL for a name that doesn't resolve, so a missing table ends as an
        // empty list, not an error. Positive attnum leaves out system columns such as ctid, and
        // dropped columns keep a row in pg_attribute that has to be skipped. Passing atttypmod
        // keeps the length or precision, as in numeric(10,2).
        const PgResult r(query("SELECT a.attname, format_type(a.atttypid, a.atttypmod) FROM pg_catalog.pg_attribute a "
                               "JOIN pg_catalog.pg_class c ON c.oid = a.attrelid JOIN pg_catalog.pg_namespace n ON n.oid = c.relnamespace "
                               "WHERE a.attrelid = to_regclass($1) AND a.attnum > 0 AND NOT a.attisdropped "
                               // The server's own catalogs are no Oracle object.
                               "AND n.nspname NOT IN ('pg_catalog', 'information_schema', 'pg_toast') ORDER BY a.attnum",
                               {relation}));
        std::vector<Col> cols;
        for (int i = 0; i < r.rows(); ++i) {
            const QString name = r.text(i, 0);
            // The uppercase name serves Oracle-style lookup, while quoteIdent gets the server's
            // own spelling: order_id becomes ORDER_ID beside the quoted form of order_id.
            cols.push_back(Col {name.toUpper(), typeOfDeclared(r.text(i, 1)), quoteIdent(name)});
        }
        return cols;
    }

    // Only routines that were found are cached; a miss asks the server again next time, so one
    // created later is still seen.
    std::shared_ptr<const Routine> routine(const QString &name) override
    {
        const QString key = name.toUpper();
        if (auto it = m_h.routines.constFind(key); it != m_h.routines.constEnd())
            return *it;
        const auto [schema, routineName] = postgresRoutineName(key);
        if (schema.isEmpty())
            return nullptr;
        // Overloads share a name; the one with the lowest oid stands for them all.
        const PgResult r(query("SELECT p.prokind, p.proretset, p.pronargs, array_to_string(p.proargnames, ',') "
                               "FROM pg_catalog.pg_proc p JOIN pg_catalog.pg_namespace n ON n.oid = p.pronamespace "
                               "WHERE n.nspname = $1 AND p.proname = $2 ORDER BY p.oid LIMIT 1",
                               {schema, routineName}));
        if (r.rows() == 0)
            return nullptr;
        auto routine = std::make_shared<Routine>();
        routine->name = key;
        const QString prokind = r.text(0, 0);
        routine->kind = prokind == QLatin1String("p")        ? QStringLiteral("PROCEDURE")
                        : r.text(0, 1) == QLatin1String("t") ? QStringLiteral("TABLE")
                                                             : QStringLiteral("FUNCTION");
        // pronargs counts input arguments only, whereas proargnames can also hold OUT and TABLE
        // columns, hence the separate bound. Empty parts must be kept so positions hold: with 2
        // inputs, "a,,total" gives A and $2. Without any names the split yields one empty part,
        // and every parameter gets its $n.
        const int inputs = r.text(0, 2).toInt();
        const QStringList names = r.text(0, 3).split(QLatin1Char(','), Qt::KeepEmptyParts);
        for (int i = 0; i < inputs; ++i)
            routine->params << (i < names.size() && !names[i].isEmpty() ? names[i].toUpper() : QStringLiteral("$%1").arg(i + 1));
        m_h.routines.insert(key, routine);
        return routine;
    }

    std::vector<Col> routineColumns(const Routine &routine) override
    {
        const auto [schema, routineName] = postgresRoutineName(routine.name);
        std::vector<Col> cols;
        if (routine.kind == QLatin1String("TABLE")) {
            const PgResult r(query("SELECT a.name, format_type(a.typ, NULL) "
                                   "FROM pg_catalog.pg_proc p JOIN pg_catalog.pg_namespace n ON n.oid = p.pronamespace, "
                                   "unnest(p.proargnames, p.proargmodes, p.proallargtypes) WITH ORDINALITY AS a(name, mode, typ, ord) "
                                   "WHERE n.nspname = $1 AND p.proname = $2 AND a.mode IN ('t', 'o') ORDER BY a.ord",
                                   {schema, routineName}));
            for (int i = 0; i < r.rows(); ++i)
                cols.push_back(Col {r.text(i, 0).toUpper(), typeOfDeclared(r.text(i, 1)), quoteIdent(r.text(i, 0))});
        } else {
            // A single return value becomes one column named after the last part of the routine's
            // name: HR.NEXT_ID gives NEXT_ID.
            const PgResult r(query("SELECT format_type(p.prorettype, NULL) FROM pg_catalog.pg_proc p "
                                   "JOIN pg_catalog.pg_namespace n ON n.oid = p.pronamespace WHERE n.nspname = $1 AND p.proname = $2",
                                   {schema, routineName}));
            if (r.rows() > 0)
                cols.push_back(Col {routine.name.section(QLatin1Char('.'), -1), typeOfDeclared(r.text(0, 0)), {}});
        }
        return cols;
    }

    // Has the server parse and describe the statement without executing it, so column types are
    // known with no rows read and no effects.
    std::vector<Col> statementColumns(const QString &text) override
    {
        const QByteArray sql = text.toUtf8();
        {
            // The unnamed prepared statement lasts only until the next one replaces it, and
            // PQexecParams in query() does so. The describe must therefore follow directly; the
            // loop below reads only the client's copy in d.
            const PgResult prepared(PQprepare(pg::connection(m_h).pg, "", sql.constData(), 0, nullptr));
            check(prepared.res);
        }
        const PgResult d(PQdescribePrepared(pg::connection(m_h).pg, ""));
        check(d.res);
        std::vector<Col> cols;
        for (int i = 0; i < PQnfields(d.res); ++i) {
            const PgResult t(query("SELECT format_type($1::oid, NULL)", {QString::number(PQftype(d.res, i))}));
            const QString name = QString::fromUtf8(PQfname(d.res, i));
            cols.push_back(Col {name.toUpper(), typeOfDeclared(t.rows() ? t.text(0, 0) : QString()), quoteIdent(name)});
        }
        return cols;
    }

private:
    // Leaves ownership with the caller. A null result counts as a fatal error in libpq and leaves
    // the second argument empty; an undefined table gives [catalog], [42P01].
    void check(PGresult *res)
    {
        const ExecStatusType status = PQresultStatus(res);
        if (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK)
            return;
        // A lost connection is that, never a fault of the catalog.
        if (PQstatus(pg::connection(m_h).pg) == CONNECTION_BAD)
            throw DatabaseError(3113, QStringLiteral("end-of-file on communication channel"));
        // Never the statement text: the server's primary message only.
        const char *state = PQresultErrorField(res, PG_DIAG_SQLSTATE);
        throw DatabaseError(600, QStringLiteral("internal error code, arguments: [catalog], [%1]").arg(QString::fromLatin1(state ? state : "")));
    }

    // The caller owns the returned result and wraps it in PgResult.
    PGresult *query(const char *sql, const QStringList &params)
    {
        if (!pg::connection(m_h).pg)
            throw DatabaseError(3114, QStringLiteral("not connected to ORACLE"));
        if (PQstatus(pg::connection(m_h).pg) == CONNECTION_BAD)
            throw DatabaseError(3113, QStringLiteral("end-of-file on communication channel"));
        std::vector<QByteArray> values;
        std::vector<const char *> pointers;
        for (const QString &p : params)
            values.push_back(p.toUtf8());
        // Pointers are taken once values has stopped growing; both vectors must live until
        // PQexecParams returns.
        for (const QByteArray &v : values)
            pointers.push_back(v.constData());
        // Without parameter types the server infers them from the SQL, which is why the casts
        // there matter. The final 0 asks for text results, so a boolean arrives as "t" or "f".
        PGresult *res = PQexecParams(pg::connection(m_h).pg, sql, int(pointers.size()), nullptr, pointers.data(), nullptr, nullptr, 0);
        if (PQresultStatus(res) != PGRES_TUPLES_OK) {
            const PgResult owned(res);
            check(res);
        }
        return res;
    }

    // Not owned: the handle must outlive this reader. Cached routines stay with the handle when
    // the reader goes.
    kevra_db_handle &m_h;
};

} // namespace

// Sends nothing to the server; a missing connection shows only at the first lookup.
std::unique_ptr<CatalogReader> makePostgresCatalog(kevra_db_handle &h)
{
    return std::make_unique<PostgresCatalog>(h);
}

} // namespace db::sql
