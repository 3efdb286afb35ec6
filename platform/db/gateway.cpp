// The gateway's public entry points: statements in the Oracle dialect
// translated once and cached per connection, then run by the connection's
// backend; the catalog and set-up calls handed to it.

#include "db/gateway.h"

#include "db/backend_p.h"
#include "db/catalog.h"
#include "db/errors.h"
#include "db/handle_p.h"
#include "db/sql/tokenizer.h"

kevra_db_handle::~kevra_db_handle()
{
    // Cached statements go before the connection they were prepared on.
    lastTranslation.reset();
    translations.clear();
    backend.reset();
}

namespace db::sql {

void clearCaches(kevra_db_handle &h)
{
    h.lastText.clear();
    h.lastTranslation.reset();
    h.translations.clear();
    h.routines.clear();
}

double statementClock(kevra_db_handle &h)
{
    if (!h.statementClockValid) {
        h.statementClock = h.backend->serverClock(h);
        h.statementClockValid = true;
    }
    return h.statementClock;
}

std::unique_ptr<Backend> makeBackend(const QString &path)
{
    if (pg::isUri(path))
        return makePostgresBackend();
    return makeSqliteBackend();
}

BindKind bindKindOf(const QVariant &v)
{
    if (!v.isValid() || v.isNull())
        return BindKind::Null;
    switch (v.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
        return BindKind::Real;
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
    case QMetaType::Bool:
        return BindKind::Integer;
    case QMetaType::QDateTime:
        return BindKind::DateTime;
    case QMetaType::QDate:
        return BindKind::Date;
    case QMetaType::QByteArray:
        return BindKind::Bytes;
    default:
        return BindKind::Text;
    }
}

void Backend::runProcedure(kevra_db_handle &, const BlockStep &, const std::vector<Slot> &, const Binds &)
{
    throw DatabaseError(3001, QStringLiteral("unimplemented feature"));
}

void Backend::createRoutine(kevra_db_handle &, const QString &, const QString &, const QStringList &, const QString &)
{
    throw DatabaseError(3001, QStringLiteral("unimplemented feature"));
}

namespace {

void runBlock(kevra_db_handle &h, Translation &tr, const Binds &binds, ResultSet &result)
{
    // A block is one statement: all of it or nothing.
    Backend &backend = *h.backend;
    backend.beginAtomic(h);
    try {
        for (BlockStep &step : tr.steps) {
            if (step.procedure) {
                backend.runProcedure(h, step, tr.bindSlots_, binds);
            } else if (step.statement->kind == Translation::Commit || step.statement->kind == Translation::Rollback) {
                throw DatabaseError(6550, QStringLiteral("COMMIT and ROLLBACK are not allowed in a block here"));
            } else {
                ResultSet part;
                backend.run(h, *step.statement, tr.bindSlots_, binds, &part);
                result.rowsAffected += part.rowsAffected;
            }
        }
    } catch (...) {
        backend.abortAtomic(h);
        throw;
    }
    backend.commitAtomic(h);
}

std::shared_ptr<Translation> translationFor(kevra_db_handle &h, const QString &sql)
{
    h.backend->checkSchema(h);
    // The same string (shared, so the same text) as the last time.
    if (h.lastTranslation && !sql.isEmpty() && sql.isSharedWith(h.lastText))
        return h.lastTranslation;
    if (auto it = h.translations.constFind(sql); it != h.translations.constEnd()) {
        h.lastText = sql;
        h.lastTranslation = *it;
        return *it;
    }
    std::shared_ptr<Translation> tr = translateStatement(h, sql);
    if (tr->kind != Translation::SetRole) { // never keep a password
        if (h.translations.size() > 500)
            h.translations.clear();
        h.translations.insert(sql, tr);
        h.lastText = sql;
        h.lastTranslation = tr;
    }
    return tr;
}

// Bound values by upper-case name, without the colon.
Binds bindsByName(const std::vector<BindValue> &binds)
{
    Binds values;
    for (const auto &[name, value] : binds)
        values.insert(name.startsWith(QLatin1Char(':')) ? name.mid(1).toUpper() : name.toUpper(), value);
    return values;
}

kevra_db_handle &checked(Handle handle)
{
    if (!handle || !sessionOf(handle))
        throw DatabaseError(3114, QStringLiteral("not connected to ORACLE"));
    return *handle;
}

} // namespace
} // namespace db::sql

namespace db {

using namespace sql;

ResultSet execute(Handle handle, const QString &text, const std::vector<BindValue> &binds)
{
    kevra_db_handle &h = checked(handle);
    h.statementClockValid = false;
    std::shared_ptr<Translation> tr = translationFor(h, text);
    const Binds values = bindsByName(binds);
    ResultSet result;
    Backend &backend = *h.backend;
    switch (tr->kind) {
    case Translation::Query:
    case Translation::Dml:
        try {
            backend.run(h, *tr, tr->bindSlots_, values, &result);
        } catch (const StaleStatement &) {
            // Made before another connection changed the schema: once
            // more, translated anew (the failure changed nothing).
            tr = translationFor(h, text);
            result = ResultSet();
            backend.run(h, *tr, tr->bindSlots_, values, &result);
        }
        break;
    case Translation::Block:
        runBlock(h, *tr, values, result);
        break;
    case Translation::SetRole:
        backend.setRoles(h, *tr);
        break;
    case Translation::Ddl:
        backend.runDdl(h, tr->text);
        clearCaches(h);
        break;
    case Translation::Commit:
        backend.endTransaction(h, true);
        break;
    case Translation::Rollback:
        backend.endTransaction(h, false);
        break;
    case Translation::Nothing:
        break;
    }
    return result;
}

void prefetch(Handle handle, const QString &text, const std::vector<BindValue> &binds)
{
    kevra_db_handle &h = checked(handle);
    std::shared_ptr<Translation> tr = translationFor(h, text);
    if (tr->kind != Translation::Query)
        return;
    const Binds values = bindsByName(binds);
    h.backend->prefetch(h, *tr, tr->bindSlots_, values);
}

QStringList parameterNames(const QString &text)
{
    QStringList names;
    for (const Token &t : tokenize(text, true)) {
        if (t.kind != TokenKind::Bind)
            continue;
        bool seen = false;
        for (const QString &n : std::as_const(names))
            seen = seen || n.compare(t.text, Qt::CaseInsensitive) == 0;
        if (!seen)
            names << t.text;
    }
    return names;
}

QString translate(Handle handle, const QString &text)
{
    kevra_db_handle &h = checked(handle);
    h.backend->checkSchema(h);
    std::shared_ptr<Translation> tr = translateStatement(h, text);
    if (tr->kind == Translation::Block) {
        QStringList parts;
        for (const BlockStep &s : tr->steps)
            parts << (s.procedure ? s.procedure->name : s.statement->text);
        return parts.join(QStringLiteral("; "));
    }
    return tr->kind == Translation::SetRole ? QStringLiteral("SET ROLE") : tr->text;
}

void installCatalog(Handle handle)
{
    kevra_db_handle &h = checked(handle);
    h.backend->installCatalog(h);
    clearCaches(h);
}

void createUser(Handle handle, const QString &name, const QString &password, HashCost cost)
{
    kevra_db_handle &h = checked(handle);
    h.backend->createUser(h, name, password, cost);
}

void createRole(Handle handle, const QString &name, const QString &password, HashCost cost)
{
    kevra_db_handle &h = checked(handle);
    h.backend->createRole(h, name, password, cost);
}

void setServerClockOffset(Handle handle, double days)
{
    kevra_db_handle &h = checked(handle);
    h.backend->setServerClockOffset(h, days);
}

double serverClock(Handle handle)
{
    kevra_db_handle &h = checked(handle);
    return h.backend->serverClock(h);
}

void createRoutine(Handle handle, const QString &name, const QString &kind, const QStringList &params, const QString &body)
{
    kevra_db_handle &h = checked(handle);
    const QString k = kind.toUpper();
    if (k != QLatin1String("FUNCTION") && k != QLatin1String("PROCEDURE") && k != QLatin1String("TABLE"))
        throw DatabaseError(900, QStringLiteral("invalid SQL statement"));
    h.backend->createRoutine(h, name, k, params, body);
    clearCaches(h);
}

void executeNative(Handle handle, const QString &script)
{
    kevra_db_handle &h = checked(handle);
    h.backend->runNative(h, script);
    clearCaches(h);
}

void declareSessionTable(Handle handle, const QString &name)
{
    kevra_db_handle &h = checked(handle);
    h.backend->declareSessionTable(h, name);
}

QString userOf(Handle handle)
{
    return checked(handle).user;
}

QStringList enabledRoles(Handle handle)
{
    return checked(handle).roles;
}

} // namespace db
