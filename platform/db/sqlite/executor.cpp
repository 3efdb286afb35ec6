// Runs translated statements: binding, fetching, blocks, roles, and the
// caches of translations and prepared statements.

#include "core/datetime.h"
#include "db/catalog.h"
#include "db/errors.h"
#include "db/gateway.h"
#include "db/handle_p.h"
#include "db/postgresql/pg_p.h"
#include "db/sql/tokenizer.h"
#include "db/sqlite/value_p.h"

#include <QFileInfo>

#include <libpq-fe.h>
#include <sodium.h>

#include <cmath>

kevra_db_handle::~kevra_db_handle()
{
    lastTranslation.reset();
    translations.clear();
    schemaVersionStmt.reset();
    if (db)
        sqlite3_close_v2(db);
    if (pg)
        PQfinish(pg);
}

namespace db::sql {

std::pair<int, QString> oracleError(const QString &message, int rc)
{
    if (message.startsWith(QLatin1String("ORA-")) && message.size() > 10 && message.at(9) == QLatin1Char(':')) {
        bool ok = false;
        const int code = message.mid(4, 5).toInt(&ok);
        if (ok)
            return {code, message.mid(11)};
    }
    auto after = [&](const char *prefix) { return message.mid(qsizetype(qstrlen(prefix))).trimmed(); };
    auto identifier = [](const QString &name) {
        QStringList parts;
        for (const QString &p : name.split(QLatin1Char('.')))
            parts << quoteIdent(p.toUpper());
        return parts.join(QLatin1Char('.'));
    };
    if (message.startsWith(QLatin1String("no such table")) || message.startsWith(QLatin1String("no such view")))
        return {942, QStringLiteral("table or view does not exist")};
    if (message.startsWith(QLatin1String("no such column: ")))
        return {904, identifier(after("no such column: ")) + QStringLiteral(": invalid identifier")};
    if (message.startsWith(QLatin1String("no such function: ")))
        return {904, identifier(after("no such function: ")) + QStringLiteral(": invalid identifier")};
    if (message.contains(QLatin1String("has no column named ")))
        return {904, quoteIdent(message.section(QLatin1String("has no column named "), 1).toUpper()) + QStringLiteral(": invalid identifier")};
    if (message.startsWith(QLatin1String("UNIQUE constraint failed: ")))
        return {1, QStringLiteral("unique constraint (%1) violated").arg(after("UNIQUE constraint failed: "))};
    if (message.startsWith(QLatin1String("NOT NULL constraint failed: ")))
        return {1400, QStringLiteral("cannot insert NULL into (%1)").arg(after("NOT NULL constraint failed: "))};
    if (message.startsWith(QLatin1String("FOREIGN KEY constraint failed")))
        return {2291, QStringLiteral("integrity constraint violated - parent key not found")};
    if (message.startsWith(QLatin1String("CHECK constraint failed")))
        return {2290, QStringLiteral("check constraint violated")};
    if (message.startsWith(QLatin1String("ambiguous column name")))
        return {918, QStringLiteral("column ambiguously defined")};
    if (message.startsWith(QLatin1String("parser stack overflow")) || message.startsWith(QLatin1String("Expression tree is too large")))
        return {3095, QStringLiteral("expression level is too deep")};
    if (message.contains(QLatin1String("syntax error")) || message.startsWith(QLatin1String("near ")))
        return {933, QStringLiteral("SQL command not properly ended")};
    if (message.contains(QLatin1String("wrong number of arguments")))
        return {909, QStringLiteral("invalid number of arguments")};
    if (message == QLatin1String("integer overflow")) // SUM of integers
        return {1426, QStringLiteral("numeric overflow")};
    if (message.startsWith(QLatin1String("misuse of aggregate")))
        return {934, QStringLiteral("group function is not allowed here")};
    if (rc == SQLITE_TOOBIG)
        return {1489, QStringLiteral("result of string concatenation is too long")};
    if (rc == SQLITE_BUSY || rc == SQLITE_LOCKED)
        return {54, QStringLiteral("resource busy and acquire with NOWAIT specified or timeout expired")};
    if (rc == SQLITE_READONLY)
        return {1031, QStringLiteral("insufficient privileges")};
    if (rc == SQLITE_CANTOPEN || rc == SQLITE_NOTADB)
        return {12154, QStringLiteral("TNS:could not resolve the connect identifier specified")};
    return {600, QStringLiteral("internal error code, arguments: [%1]").arg(message)};
}

void throwSqliteError(sqlite3 *db, int rc)
{
    const QString message = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString::fromUtf8(sqlite3_errstr(rc));
    const auto [code, text] = oracleError(message, rc);
    throw DatabaseError(code, text);
}

sqlite3_stmt *prepare(kevra_db_handle &h, const QString &sql)
{
    if (!h.db) // a server connection has no SQLite statements
        throw DatabaseError(3001, QStringLiteral("unimplemented feature"));
    sqlite3_stmt *stmt = nullptr;
    const QByteArray utf8 = sql.toUtf8();
    const char *tail = nullptr;
    const int rc = sqlite3_prepare_v2(h.db, utf8.constData(), int(utf8.size()), &stmt, &tail);
    if (rc != SQLITE_OK)
        throwSqliteError(h.db, rc);
    if (!stmt)
        throw DatabaseError(900, QStringLiteral("invalid SQL statement"));
    // One statement, all of the text: what follows it may only be blanks,
    // comments and ';', never a statement that would go unnoticed.
    const char *end = utf8.constData() + utf8.size();
    bool more = tail && tail != end;
    while (more) {
        sqlite3_stmt *next = nullptr;
        const char *after = nullptr;
        const int nextRc = sqlite3_prepare_v2(h.db, tail, int(end - tail), &next, &after);
        sqlite3_finalize(next);
        if (nextRc != SQLITE_OK || next || !after || after == tail) {
            sqlite3_finalize(stmt);
            throw DatabaseError(933, QStringLiteral("SQL command not properly ended"));
        }
        tail = after;
        more = tail != end;
    }
    return stmt;
}

void runNative(kevra_db_handle &h, const QString &script)
{
    if (h.target == Target::PostgreSQL)
        return pg::runNative(h, script);
    const QByteArray utf8 = script.toUtf8();
    const char *rest = utf8.constData();
    while (rest && *rest) {
        sqlite3_stmt *stmt = nullptr;
        const char *tail = nullptr;
        int rc = sqlite3_prepare_v2(h.db, rest, -1, &stmt, &tail);
        if (rc != SQLITE_OK)
            throwSqliteError(h.db, rc);
        rest = tail;
        if (!stmt)
            continue;
        Prepared owner(stmt);
        while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        }
        if (rc != SQLITE_DONE)
            throwSqliteError(h.db, rc);
    }
}

void clearCaches(kevra_db_handle &h)
{
    h.lastText.clear();
    h.lastTranslation.reset();
    h.translations.clear();
    h.routines.clear();
}

void checkSchema(kevra_db_handle &h)
{
    if (h.target != Target::SQLite)
        return; // DDL run through the gateway clears the caches itself
    if (!h.schemaVersionStmt)
        h.schemaVersionStmt = std::make_unique<Prepared>(prepare(h, QStringLiteral("PRAGMA schema_version")));
    sqlite3_stmt *st = h.schemaVersionStmt->stmt;
    int version = -1;
    if (sqlite3_step(st) == SQLITE_ROW)
        version = sqlite3_column_int(st, 0);
    sqlite3_reset(st);
    if (version != h.schemaVersion) {
        clearCaches(h);
        h.schemaVersion = version;
    }
}

double readServerClock(kevra_db_handle &h)
{
    if (h.target == Target::PostgreSQL)
        return pg::serverClock(h);
    double offset = 0;
    {
        Prepared st(prepare(h, QStringLiteral("SELECT VALUE FROM GW_SETTING WHERE NAME = 'CLOCK_OFFSET'")));
        if (sqlite3_step(st.stmt) == SQLITE_ROW)
            offset = sqlite3_column_double(st.stmt, 0);
    }
    const double days = core::now() + offset;
    return std::floor(days * 86400.0 + 1e-6) / 86400.0;
}

double statementClock(kevra_db_handle &h)
{
    if (!h.statementClockValid) {
        h.statementClock = readServerClock(h);
        h.statementClockValid = true;
    }
    return h.statementClock;
}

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

std::shared_ptr<const Routine> findRoutine(kevra_db_handle &h, const QString &name)
{
    if (h.target != Target::SQLite)
        return nullptr; // routines live on the server
    const QString key = name.toUpper();
    if (auto it = h.routines.constFind(key); it != h.routines.constEnd())
        return *it;
    std::shared_ptr<const Routine> result;
    sqlite3_stmt *raw = nullptr;
    if (sqlite3_prepare_v2(h.db, "SELECT KIND, PARAMS, BODY FROM GW_ROUTINE WHERE NAME = ?1", -1, &raw, nullptr) == SQLITE_OK) {
        Prepared st(raw);
        const QByteArray k = key.toUtf8();
        sqlite3_bind_text(raw, 1, k.constData(), int(k.size()), SQLITE_TRANSIENT);
        if (sqlite3_step(raw) == SQLITE_ROW) {
            auto r = std::make_shared<Routine>();
            r->name = key;
            r->kind = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(raw, 0))).toUpper();
            const QString params = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(raw, 1)));
            for (const QString &p : params.split(QLatin1Char(','), Qt::SkipEmptyParts))
                r->params << p.trimmed().toUpper();
            r->body = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(raw, 2)));
            if (r->kind == QLatin1String("PROCEDURE"))
                r->statements = splitStatements(r->body);
            result = r;
        }
    } else {
        sqlite3_finalize(raw);
    }
    if (result)
        h.routines.insert(key, result);
    return result;
}

namespace {

void bindVariant(sqlite3_stmt *st, int index, const QVariant &v)
{
    if (!v.isValid() || v.isNull()) {
        sqlite3_bind_null(st, index);
        return;
    }
    switch (v.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
        sqlite3_bind_double(st, index, v.toDouble());
        return;
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
    case QMetaType::Bool:
        sqlite3_bind_int64(st, index, v.toLongLong());
        return;
    case QMetaType::QDateTime:
        sqlite3_bind_double(st, index, core::fromQDateTime(v.toDateTime()));
        return;
    case QMetaType::QDate:
        sqlite3_bind_double(st, index, core::encodeDate(v.toDate().year(), v.toDate().month(), v.toDate().day()));
        return;
    case QMetaType::QByteArray: {
        const QByteArray b = v.toByteArray();
        sqlite3_bind_blob(st, index, b.constData(), int(b.size()), SQLITE_TRANSIENT);
        return;
    }
    default: {
        const QString s = v.toString();
        if (s.isEmpty()) {
            sqlite3_bind_null(st, index); // Oracle: the empty string is NULL
            return;
        }
        const QByteArray b = s.toUtf8();
        sqlite3_bind_text(st, index, b.constData(), int(b.size()), SQLITE_TRANSIENT);
    }
    }
}

// A bound value read as a number, as gw_num reads it in a statement: null
// and the empty text are NULL, numbers and dates pass, text must be a
// number (ORA-01722). Whole numbers bind as integers, so comparing them
// with whole-number columns needs no conversion on each row.
void bindNumber(sqlite3_stmt *st, int index, const QVariant &v)
{
    if (!v.isValid() || v.isNull())
        return (void)sqlite3_bind_null(st, index);
    double d = 0;
    switch (v.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
        d = v.toDouble();
        if (!std::isfinite(d))
            return bindVariant(st, index, v);
        break;
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
    case QMetaType::Bool:
    case QMetaType::QDateTime:
    case QMetaType::QDate:
        return bindVariant(st, index, v);
    case QMetaType::QByteArray:
        throw DatabaseError(1722, QStringLiteral("invalid number"));
    default: {
        const QString s = v.toString();
        if (s.isEmpty())
            return (void)sqlite3_bind_null(st, index);
        if (!readNumber(s, d))
            throw DatabaseError(1722, QStringLiteral("invalid number"));
    }
    }
    if (d == std::floor(d) && std::fabs(d) < 9e15)
        sqlite3_bind_int64(st, index, sqlite3_int64(d));
    else
        sqlite3_bind_double(st, index, d);
}

// The value a fetched column holds. The statement's connection is used by
// one thread at a time, so the column's value is read through
// sqlite3_column_value once instead of taking the connection's lock for each
// sqlite3_column_* call.
QVariant columnValue(sqlite3_stmt *st, int i)
{
    return valueOf(sqlite3_column_value(st, i));
}

void bindSlots(kevra_db_handle &h, sqlite3_stmt *st, const std::vector<Slot> &bindSlots_, const Binds &binds)
{
    const int count = sqlite3_bind_parameter_count(st);
    for (int i = 1; i <= count && i <= int(bindSlots_.size()); ++i) {
        const Slot &slot = bindSlots_[size_t(i - 1)];
        switch (slot.kind) {
        case Slot::UserBind:
            if (slot.number)
                bindNumber(st, i, binds.value(slot.name));
            else
                bindVariant(st, i, binds.value(slot.name));
            break;
        case Slot::Sysdate:
            sqlite3_bind_double(st, i, statementClock(h));
            break;
        case Slot::User:
            bindVariant(st, i, h.user);
            break;
        }
    }
}

// A cached prepared statement, or a fresh one while the cached one is busy.
struct StatementUse
{
    sqlite3_stmt *stmt = nullptr;
    std::unique_ptr<Prepared> own;
    ~StatementUse()
    {
        if (stmt) {
            sqlite3_reset(stmt);
            sqlite3_clear_bindings(stmt);
        }
    }
};

void useStatement(kevra_db_handle &h, Translation &tr, StatementUse &use)
{
    if (!tr.prepared)
        tr.prepared = std::make_unique<Prepared>(prepare(h, tr.text));
    if (sqlite3_stmt_busy(tr.prepared->stmt)) {
        use.own = std::make_unique<Prepared>(prepare(h, tr.text));
        use.stmt = use.own->stmt;
    } else {
        use.stmt = tr.prepared->stmt;
    }
}

FieldType fieldTypeOf(VType t)
{
    switch (t) {
    case VType::Number:
        return FieldType::Float;
    case VType::Text:
        return FieldType::String;
    case VType::Date:
        return FieldType::DateTime;
    case VType::Unknown:
        break;
    }
    return FieldType::Unknown;
}

QString numberText(const QVariant &v)
{
    if (v.typeId() == QMetaType::LongLong)
        return QString::number(v.toLongLong());
    const double d = v.toDouble();
    if (d == std::floor(d) && std::fabs(d) < 1e15)
        return QString::number(qlonglong(d));
    return QString::number(d, 'g', 15);
}

QVariant convertTo(FieldType type, const QVariant &v)
{
    if (!v.isValid())
        return v;
    switch (type) {
    case FieldType::DateTime:
        // an Oracle DATE holds whole seconds
        if (v.typeId() == QMetaType::LongLong || v.typeId() == QMetaType::Double)
            return QVariant(std::round(v.toDouble() * 86400.0) / 86400.0);
        return v;
    case FieldType::Float:
        if (v.typeId() == QMetaType::LongLong || v.typeId() == QMetaType::Double)
            return QVariant(v.toDouble());
        if (v.typeId() == QMetaType::QString) {
            bool ok = false;
            const double d = v.toString().trimmed().toDouble(&ok);
            if (ok)
                return QVariant(d);
        }
        return v;
    case FieldType::String:
        if (v.typeId() == QMetaType::LongLong || v.typeId() == QMetaType::Double)
            return QVariant(numberText(v));
        if (v.typeId() == QMetaType::QByteArray)
            return QVariant(QString::fromUtf8(v.toByteArray()));
        return v;
    default:
        return v;
    }
}

// The value of a column as convertTo(type, columnValue(st, i)) gives it,
// without the intermediate value for the common cases.
QVariant typedColumnValue(sqlite3_stmt *st, int i, FieldType type)
{
    sqlite3_value *v = sqlite3_column_value(st, i);
    const int stored = sqlite3_value_type(v);
    switch (type) {
    case FieldType::Float:
        switch (stored) {
        case SQLITE_INTEGER:
        case SQLITE_FLOAT:
            return QVariant(sqlite3_value_double(v));
        case SQLITE_NULL:
            return QVariant();
        default:
            break;
        }
        break;
    case FieldType::DateTime:
        switch (stored) {
        case SQLITE_INTEGER:
        case SQLITE_FLOAT:
            return QVariant(std::round(sqlite3_value_double(v) * 86400.0) / 86400.0);
        case SQLITE_NULL:
            return QVariant();
        default:
            break;
        }
        break;
    case FieldType::String:
        switch (stored) {
        case SQLITE_TEXT:
        case SQLITE_NULL:
            return valueOf(v);
        default:
            break;
        }
        break;
    default:
        return valueOf(v);
    }
    return convertTo(type, valueOf(v));
}

void runStatement(kevra_db_handle &h, Translation &tr, const std::vector<Slot> &bindSlots_, const Binds &binds, ResultSet *result)
{
    StatementUse use;
    useStatement(h, tr, use);
    sqlite3_stmt *st = use.stmt;
    bindSlots(h, st, bindSlots_, binds);
    const bool query = tr.kind == Translation::Query;
    const int columns = query ? sqlite3_column_count(st) : 0;
    std::vector<FieldType> types(size_t(columns), FieldType::Unknown);
    for (int i = 0; i < columns; ++i) {
        if (size_t(i) < tr.columnTypes.size())
            types[size_t(i)] = fieldTypeOf(tr.columnTypes[size_t(i)]);
        if (types[size_t(i)] == FieldType::Unknown) {
            if (const char *decl = sqlite3_column_decltype(st, i))
                types[size_t(i)] = fieldTypeOf(typeOfDeclared(QString::fromUtf8(decl)));
        }
    }
    // Columns of a known type are converted as they are fetched; the others
    // once all rows are in, from what they hold.
    bool allTyped = true;
    for (FieldType type : types)
        allTyped = allTyped && type != FieldType::Unknown;
    Rows rows(size_t(std::max(columns, 0)));
    std::vector<QVariant> &values = rows.values();
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        if (!query || !result)
            continue;
        for (int i = 0; i < columns; ++i)
            values.push_back(typedColumnValue(st, i, types[size_t(i)]));
    }
    if (rc != SQLITE_DONE)
        throwSqliteError(h.db, rc);
    if (!result)
        return;
    if (query) {
        result->hasRows = true;
        for (int i = 0; i < columns; ++i) {
            FieldType &type = types[size_t(i)];
            if (type == FieldType::Unknown) {
                bool text = false, number = false, blob = false;
                for (const auto row : rows) {
                    const int id = row[size_t(i)].typeId();
                    text |= id == QMetaType::QString;
                    blob |= id == QMetaType::QByteArray;
                    number |= id == QMetaType::LongLong || id == QMetaType::Double;
                }
                type = text ? FieldType::String : blob ? FieldType::Blob
                                              : number ? FieldType::Float
                                                       : FieldType::String;
            }
            QString name = size_t(i) < tr.columnNames.size() ? tr.columnNames[size_t(i)] : QString::fromUtf8(sqlite3_column_name(st, i));
            result->columns.push_back(ResultColumn {name, type});
        }
        if (!allTyped) {
            for (size_t v = 0; v < values.size(); ++v) {
                const size_t i = v % size_t(columns);
                values[v] = convertTo(types[i], values[v]);
            }
        }
        result->rows = std::move(rows);
    } else {
        result->rowsAffected = sqlite3_changes(h.db);
    }
}

void runProcedure(kevra_db_handle &h, const Routine &r, const std::vector<QVariant> &args)
{
    for (const QString &text : r.statements) {
        Prepared st(prepare(h, text));
        const int count = sqlite3_bind_parameter_count(st.stmt);
        for (int i = 1; i <= count; ++i) {
            const char *raw = sqlite3_bind_parameter_name(st.stmt, i);
            const QString name = raw ? QString::fromUtf8(raw + 1).toUpper() : QString();
            const qsizetype index = r.params.indexOf(name);
            bindVariant(st.stmt, i, index >= 0 ? args[size_t(index)] : QVariant());
        }
        int rc;
        while ((rc = sqlite3_step(st.stmt)) == SQLITE_ROW) {
        }
        if (rc != SQLITE_DONE)
            throwSqliteError(h.db, rc);
    }
}

// The target-specific steps of running a translation.

void runOnTarget(kevra_db_handle &h, Translation &tr, const std::vector<Slot> &bindSlots_, const Binds &binds, ResultSet *result)
{
    if (h.target == Target::PostgreSQL)
        pg::runStatement(h, tr, bindSlots_, binds, result);
    else
        runStatement(h, tr, bindSlots_, binds, result);
}

void beginAtomic(kevra_db_handle &h)
{
    if (h.target == Target::PostgreSQL)
        pg::beginAtomic(h);
    else
        runNative(h, QStringLiteral("SAVEPOINT gw_block"));
}

void commitAtomic(kevra_db_handle &h)
{
    if (h.target == Target::PostgreSQL)
        pg::commitAtomic(h);
    else
        runNative(h, QStringLiteral("RELEASE gw_block"));
}

void abortAtomic(kevra_db_handle &h) noexcept
{
    if (h.target == Target::PostgreSQL)
        pg::abortAtomic(h);
    else
        sqlite3_exec(h.db, "ROLLBACK TO gw_block; RELEASE gw_block", nullptr, nullptr, nullptr);
}

void endTransaction(kevra_db_handle &h, bool commit)
{
    if (h.target == Target::PostgreSQL)
        pg::endTransaction(h, commit);
    else if (!sqlite3_get_autocommit(h.db))
        runNative(h, commit ? QStringLiteral("COMMIT") : QStringLiteral("ROLLBACK"));
}

void runDdl(kevra_db_handle &h, const QString &text)
{
    if (h.target == Target::PostgreSQL) {
        pg::runDdl(h, text);
        return;
    }
    // one statement (prepare() refuses a second one)
    Prepared st(prepare(h, text));
    int rc;
    while ((rc = sqlite3_step(st.stmt)) == SQLITE_ROW) {
    }
    if (rc != SQLITE_DONE)
        throwSqliteError(h.db, rc);
}

// The stored hash of a gateway role; empty when there is no such role.
// SQLite only: on PostgreSQL the server checks role passwords itself.
QByteArray roleHash(kevra_db_handle &h, const QString &role)
{
    Prepared st(prepare(h, QStringLiteral("SELECT PASSWORD_HASH FROM GW_ROLE WHERE NAME = ?1")));
    const QByteArray r = role.toUtf8();
    sqlite3_bind_text(st.stmt, 1, r.constData(), int(r.size()), SQLITE_TRANSIENT);
    // A failed read (a busy or damaged file) is that failure, never an
    // unknown role.
    const int rc = sqlite3_step(st.stmt);
    if (rc == SQLITE_DONE)
        return QByteArray();
    if (rc != SQLITE_ROW)
        throwSqliteError(h.db, rc);
    return QByteArray(reinterpret_cast<const char *>(sqlite3_column_text(st.stmt, 0)));
}

void runBlock(kevra_db_handle &h, Translation &tr, const Binds &binds, ResultSet &result)
{
    // A block is one statement: all of it or nothing.
    beginAtomic(h);
    try {
        for (BlockStep &step : tr.steps) {
            if (step.procedure) {
                if (h.target != Target::SQLite)
                    throw DatabaseError(3001, QStringLiteral("unimplemented feature"));
                std::vector<QVariant> args;
                if (!step.arguments.empty()) {
                    QString select = QStringLiteral("SELECT ") + QStringList(step.arguments.begin(), step.arguments.end()).join(QStringLiteral(", "));
                    Prepared st(prepare(h, select));
                    bindSlots(h, st.stmt, tr.bindSlots_, binds);
                    const int rc = sqlite3_step(st.stmt);
                    if (rc != SQLITE_ROW)
                        throwSqliteError(h.db, rc);
                    for (int i = 0; i < int(step.arguments.size()); ++i)
                        args.push_back(columnValue(st.stmt, i));
                }
                runProcedure(h, *step.procedure, args);
            } else if (step.statement->kind == Translation::Commit || step.statement->kind == Translation::Rollback) {
                throw DatabaseError(6550, QStringLiteral("COMMIT and ROLLBACK are not allowed in a block here"));
            } else {
                ResultSet part;
                runOnTarget(h, *step.statement, tr.bindSlots_, binds, &part);
                result.rowsAffected += part.rowsAffected;
            }
        }
    } catch (...) {
        abortAtomic(h);
        throw;
    }
    commitAtomic(h);
}

bool verifyHash(const QByteArray &hash, const QString &password)
{
    const QByteArray pw = password.toUtf8();
    return crypto_pwhash_str_verify(hash.constData(), pw.constData(), static_cast<unsigned long long>(pw.size())) == 0;
}

void setRoles(kevra_db_handle &h, const Translation &tr)
{
    if (tr.roleNone) {
        if (h.target == Target::PostgreSQL)
            pg::resetRole(h);
        h.roles.clear();
        return;
    }
    QStringList enabled;
    if (h.target == Target::PostgreSQL) {
        std::vector<std::pair<QString, QString>> roles;
        for (const auto &[role, password] : tr.roles) {
            if (role != QLatin1String("ALL")) {
                roles.emplace_back(role, password);
                enabled << role;
            }
        }
        if (roles.empty())
            pg::resetRole(h);
        else
            pg::setRoles(h, roles);
        h.roles = enabled;
        return;
    }
    for (const auto &[role, password] : tr.roles) {
        if (role == QLatin1String("ALL")) {
            continue;
        }
        const QByteArray hash = roleHash(h, role);
        if (hash.isEmpty())
            throw DatabaseError(1919, QStringLiteral("role '%1' does not exist").arg(role));
        if (password.isEmpty() || !verifyHash(hash, password))
            throw DatabaseError(1979, QStringLiteral("missing or invalid password for role '%1'").arg(role));
        enabled << role;
    }
    h.roles = enabled;
}

std::shared_ptr<Translation> translationFor(kevra_db_handle &h, const QString &sql)
{
    checkSchema(h);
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
    Binds values;
    for (const auto &[name, value] : binds)
        values.insert(name.startsWith(QLatin1Char(':')) ? name.mid(1).toUpper() : name.toUpper(), value);
    ResultSet result;
    switch (tr->kind) {
    case Translation::Query:
    case Translation::Dml:
        try {
            runOnTarget(h, *tr, tr->bindSlots_, values, &result);
        } catch (const pg::StaleStatement &) {
            // Made before another connection changed the schema: once
            // more, translated anew (the failure changed nothing).
            tr = translationFor(h, text);
            result = ResultSet();
            runOnTarget(h, *tr, tr->bindSlots_, values, &result);
        }
        break;
    case Translation::Block:
        runBlock(h, *tr, values, result);
        break;
    case Translation::SetRole:
        setRoles(h, *tr);
        break;
    case Translation::Ddl:
        runDdl(h, tr->text);
        clearCaches(h);
        break;
    case Translation::Commit:
        endTransaction(h, true);
        break;
    case Translation::Rollback:
        endTransaction(h, false);
        break;
    case Translation::Nothing:
        break;
    }
    return result;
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
    checkSchema(h);
    std::shared_ptr<Translation> tr = translateStatement(h, text);
    if (tr->kind == Translation::Block) {
        QStringList parts;
        for (const BlockStep &s : tr->steps)
            parts << (s.procedure ? s.procedure->name : s.statement->text);
        return parts.join(QStringLiteral("; "));
    }
    return tr->kind == Translation::SetRole ? QStringLiteral("SET ROLE") : tr->text;
}

// ---------------------------------------------------------------- catalog

static QByteArray hashPassword(const QString &password, HashCost cost)
{
    if (sodium_init() < 0)
        throw DatabaseError(600, QStringLiteral("internal error code, arguments: [sodium]"));
    char hash[crypto_pwhash_STRBYTES];
    const QByteArray pw = password.toUtf8();
    const bool minimal = cost == HashCost::Minimal;
    if (crypto_pwhash_str(hash, pw.constData(), static_cast<unsigned long long>(pw.size()),
                          minimal ? crypto_pwhash_OPSLIMIT_MIN : crypto_pwhash_OPSLIMIT_INTERACTIVE,
                          minimal ? crypto_pwhash_MEMLIMIT_MIN : crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0)
        throw DatabaseError(4030, QStringLiteral("out of process memory"));
    return QByteArray(hash);
}

static void storeCredential(kevra_db_handle &h, const char *table, const QString &name, const QString &password, HashCost cost)
{
    const QByteArray hash = hashPassword(password, cost);
    Prepared st(prepare(h, QStringLiteral("INSERT OR REPLACE INTO %1 (NAME, PASSWORD_HASH) VALUES (?1, ?2)").arg(QLatin1String(table))));
    const QByteArray n = name.toUpper().toUtf8();
    sqlite3_bind_text(st.stmt, 1, n.constData(), int(n.size()), SQLITE_TRANSIENT);
    sqlite3_bind_text(st.stmt, 2, hash.constData(), int(hash.size()), SQLITE_TRANSIENT);
    const int rc = sqlite3_step(st.stmt);
    if (rc != SQLITE_DONE)
        throwSqliteError(h.db, rc);
}

static const char catalogSql[] =
    "CREATE TABLE IF NOT EXISTS GW_USER (NAME TEXT PRIMARY KEY, PASSWORD_HASH TEXT NOT NULL);"
    "CREATE TABLE IF NOT EXISTS GW_ROLE (NAME TEXT PRIMARY KEY, PASSWORD_HASH TEXT NOT NULL);"
    "CREATE TABLE IF NOT EXISTS GW_SETTING (NAME TEXT PRIMARY KEY, VALUE);"
    "CREATE TABLE IF NOT EXISTS GW_ROUTINE (NAME TEXT PRIMARY KEY, KIND TEXT NOT NULL, PARAMS TEXT NOT NULL, BODY TEXT NOT NULL);";

void installCatalog(Handle handle)
{
    kevra_db_handle &h = checked(handle);
    if (h.target == Target::PostgreSQL) {
        pg::installCatalog(h);
        clearCaches(h);
        return;
    }
    runNative(h, QString::fromLatin1(catalogSql));
    clearCaches(h);
}

void installCatalogFile(const QString &path, const QString &userName, const QString &password, HashCost cost)
{
    kevra_db_handle h;
    const QByteArray p = path.toUtf8();
    const int rc = sqlite3_open_v2(p.constData(), &h.db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (rc != SQLITE_OK)
        throwSqliteError(h.db, rc);
    runNative(h, QString::fromLatin1(catalogSql));
    storeCredential(h, "GW_USER", userName, password, cost);
}

void createDatabaseFile(const QString &path, const QString &userName, const QString &password, HashCost cost)
{
    if (QFileInfo::exists(path))
        throw DatabaseError(1119, QStringLiteral("error in creating database file: the file exists"));
    installCatalogFile(path, userName, password, cost);
}

void createUser(Handle handle, const QString &name, const QString &password, HashCost cost)
{
    kevra_db_handle &h = checked(handle);
    if (h.target == Target::PostgreSQL) // a server role with a SCRAM verifier
        pg::createUser(h, name, password);
    else
        storeCredential(h, "GW_USER", name, password, cost);
}

void createRole(Handle handle, const QString &name, const QString &password, HashCost cost)
{
    kevra_db_handle &h = checked(handle);
    if (h.target == Target::PostgreSQL)
        pg::createRole(h, name, password, cost == HashCost::Minimal ? 1 : 20000);
    else
        storeCredential(h, "GW_ROLE", name, password, cost);
}

void setServerClockOffset(Handle handle, double days)
{
    kevra_db_handle &h = checked(handle);
    if (h.target == Target::PostgreSQL) {
        pg::setServerClockOffset(h, days);
        return;
    }
    Prepared st(prepare(h, QStringLiteral("INSERT OR REPLACE INTO GW_SETTING (NAME, VALUE) VALUES ('CLOCK_OFFSET', ?1)")));
    sqlite3_bind_double(st.stmt, 1, days);
    const int rc = sqlite3_step(st.stmt);
    if (rc != SQLITE_DONE)
        throwSqliteError(h.db, rc);
}

double serverClock(Handle handle)
{
    return readServerClock(checked(handle));
}

void createRoutine(Handle handle, const QString &name, const QString &kind, const QStringList &params, const QString &body)
{
    kevra_db_handle &h = checked(handle);
    const QString k = kind.toUpper();
    if (k != QLatin1String("FUNCTION") && k != QLatin1String("PROCEDURE") && k != QLatin1String("TABLE"))
        throw DatabaseError(900, QStringLiteral("invalid SQL statement"));
    Prepared st(prepare(h, QStringLiteral("INSERT OR REPLACE INTO GW_ROUTINE (NAME, KIND, PARAMS, BODY) VALUES (?1, ?2, ?3, ?4)")));
    const QByteArray values[] = {name.toUpper().toUtf8(), k.toUtf8(), params.join(QLatin1Char(',')).toUpper().toUtf8(), body.toUtf8()};
    for (int i = 0; i < 4; ++i)
        sqlite3_bind_text(st.stmt, i + 1, values[i].constData(), int(values[i].size()), SQLITE_TRANSIENT);
    const int rc = sqlite3_step(st.stmt);
    if (rc != SQLITE_DONE)
        throwSqliteError(h.db, rc);
    clearCaches(h);
}

void executeNative(Handle handle, const QString &script)
{
    kevra_db_handle &h = checked(handle);
    runNative(h, script);
    clearCaches(h);
}

QString userOf(Handle handle)
{
    return checked(handle).user;
}

QStringList enabledRoles(Handle handle)
{
    return checked(handle).roles;
}

namespace sql {
bool verifyPassword(const QByteArray &hash, const QString &password)
{
    return verifyHash(hash, password);
}
} // namespace sql

} // namespace db
