// Runs translated statements on PostgreSQL: values sent with their types,
// statements prepared on the server once they run again, rows fetched in
// the gateway's types.

#include "core/datetime.h"
#include "db/errors.h"
#include "db/postgresql/pg_p.h"

#include <libpq-fe.h>

#include <QLocale>

#include <charconv>
#include <cmath>
#include <cstring>

namespace db::sql::pg {

namespace {

// Type OIDs of the built-in types (pg_type.dat).
enum : Oid {
    BoolOid = 16,
    ByteaOid = 17,
    Int8Oid = 20,
    Int2Oid = 21,
    Int4Oid = 23,
    TextOid = 25,
    OidOid = 26,
    Float4Oid = 700,
    Float8Oid = 701,
    UnknownOid = 705,
    DateOid = 1082,
    TimestampOid = 1114,
    TimestampTzOid = 1184,
    NumericOid = 1700,
};

// Statements prepared on one connection at most; then they start over.
constexpr int kMaxPrepared = 200;

// One parameter as sent: its type, text (or bytes) and format.
struct Param
{
    Oid type = 0;
    QByteArray value;
    bool null = true;
    int format = 0;
};

QByteArray numberText(double d)
{
    if (std::isnan(d))
        return QByteArrayLiteral("NaN");
    if (std::isinf(d))
        return d > 0 ? QByteArrayLiteral("Infinity") : QByteArrayLiteral("-Infinity");
    return QByteArray::number(d, 'g', QLocale::FloatingPointShortest);
}

Param paramFor(const QVariant &v)
{
    Param p;
    const BindKind kind = bindKindOf(v);
    if (kind == BindKind::Null)
        return p; // NULL of a type the server infers
    p.null = false;
    switch (kind) {
    case BindKind::Null:
        break;
    case BindKind::Real:
        p.type = NumericOid;
        p.value = numberText(v.toDouble());
        break;
    case BindKind::Integer:
        p.type = NumericOid;
        p.value = QByteArray::number(v.toLongLong());
        break;
    case BindKind::DateTime:
        p.type = TimestampOid;
        p.value = timestampText(core::fromQDateTime(v.toDateTime()));
        break;
    case BindKind::Date:
        p.type = TimestampOid;
        p.value = timestampText(core::encodeDate(v.toDate().year(), v.toDate().month(), v.toDate().day()));
        break;
    case BindKind::Bytes:
        p.type = ByteaOid;
        p.value = v.toByteArray();
        p.format = 1;
        break;
    case BindKind::Text: {
        p.type = TextOid;
        const QString s = v.toString();
        p.null = s.isEmpty(); // Oracle: the empty string is NULL
        p.value = s.toUtf8();
    }
    }
    return p;
}

std::vector<Param> paramsFor(kevra_db_handle &h, const std::vector<Slot> &slotList, const Binds &binds)
{
    std::vector<Param> params;
    params.reserve(slotList.size());
    for (const Slot &slot : slotList) {
        switch (slot.kind) {
        case Slot::UserBind:
            params.push_back(paramFor(binds.value(slot.name)));
            break;
        case Slot::Sysdate: {
            Param p;
            p.type = TimestampOid;
            p.null = false;
            p.value = timestampText(statementClock(h));
            params.push_back(p);
            break;
        }
        case Slot::User:
            params.push_back(paramFor(h.user));
            break;
        }
    }
    return params;
}

// What a column's server type becomes in the gateway.
FieldType fieldTypeOf(Oid type, VType translated)
{
    switch (type) {
    case BoolOid:
    case Int2Oid:
    case Int4Oid:
    case Int8Oid:
    case OidOid:
    case Float4Oid:
    case Float8Oid:
    case NumericOid:
        return FieldType::Float;
    case DateOid:
    case TimestampOid:
    case TimestampTzOid:
        return FieldType::DateTime;
    case ByteaOid:
        return FieldType::Blob;
    case UnknownOid: // a bare literal or NULL: as the translation says
        switch (translated) {
        case VType::Number:
            return FieldType::Float;
        case VType::Date:
            return FieldType::DateTime;
        default:
            return FieldType::String;
        }
    default:
        return FieldType::String;
    }
}

QVariant fetchValue(const PGresult *r, int row, int column, Oid type, FieldType field)
{
    if (PQgetisnull(r, row, column))
        return QVariant();
    const char *text = PQgetvalue(r, row, column);
    const int length = PQgetlength(r, row, column);
    switch (field) {
    case FieldType::Float: {
        if (type == BoolOid)
            return QVariant(text[0] == 't' ? 1.0 : 0.0);
        if (type == UnknownOid)
            break;
        double d = 0;
        const auto [end, ec] = std::from_chars(text, text + length, d);
        if (ec == std::errc() && end == text + length)
            return QVariant(d);
        if (ec == std::errc::result_out_of_range)
            return QVariant(std::strtod(text, nullptr)); // denormal or overflow: what the C library gives
        break;
    }
    case FieldType::DateTime: {
        double days = 0;
        if (parseTimestamp(text, length, &days))
            return QVariant(std::round(days * 86400.0) / 86400.0); // an Oracle DATE holds whole seconds
        return QVariant();                                         // infinity, BC, beyond year 9999
    }
    case FieldType::Blob:
        if (length >= 2 && text[0] == '\\' && text[1] == 'x')
            return QVariant(QByteArray::fromHex(QByteArray::fromRawData(text + 2, length - 2)));
        return QVariant(QByteArray(text, length));
    default:
        break;
    }
    const QString s = QString::fromUtf8(text, length);
    if (field == FieldType::Float) {
        bool ok = false;
        const double d = s.trimmed().toDouble(&ok);
        if (ok)
            return QVariant(d);
    }
    return QVariant(s);
}

QString columnName(const PGresult *r, int column, const Translation &tr)
{
    if (size_t(column) < tr.columnNames.size() && !tr.columnNames[size_t(column)].isEmpty())
        return tr.columnNames[size_t(column)];
    const QString name = QString::fromUtf8(PQfname(r, column));
    return name == name.toLower() ? name.toUpper() : name; // unquoted names fold to lower case on this server
}

void forgetPrepared(kevra_db_handle &h)
{
    if (connection(h).pgPrepared.isEmpty())
        return;
    PQclear(PQexec(connection(h).pg, "DEALLOCATE ALL"));
    connection(h).pgPrepared.clear();
    connection(h).pgRuns.clear();
}

// Forgets every translation and prepared statement of the connection.
void forgetTranslations(kevra_db_handle &h)
{
    clearCaches(h);
    forgetPrepared(h);
}

// Failures that may come from a translation or prepared statement made
// before another connection changed the schema: a relation, column,
// routine or schema gone, or a prepared statement whose result changed
// ("cached plan must not change result type").
bool schemaMayHaveChanged(const QByteArray &state, bool ranPrepared)
{
    return (state == "0A000" && ranPrepared) || state == "42P01" || state == "42703" || state == "42883" || state == "3F000" || state == "42704";
}

// The parameter a "could not determine data type of parameter $n" names;
// 0 when none.
int untypedParameter(const PGresult *r)
{
    const char *message = PQresultErrorField(r, PG_DIAG_MESSAGE_PRIMARY);
    const char *dollar = message ? std::strrchr(message, '$') : nullptr;
    int n = 0;
    if (dollar) {
        const char *end = dollar + 1 + std::strspn(dollar + 1, "0123456789");
        std::from_chars(dollar + 1, end, n);
    }
    return n;
}

// The first word of a statement text, upper case.
QString verbOf(const QString &text)
{
    const QString t = text.trimmed();
    qsizetype n = 0;
    while (n < t.size() && t.at(n).isLetter())
        ++n;
    return t.left(n).toUpper();
}

// A statement's text and parameters as libpq takes them.
struct Statement
{
    const QByteArray &text;
    int count;
    const Oid *types;
    const char *const *values;
    const int *lengths;
    const int *formats;
};

// Runs a statement, prepared under name when that is given (and prepared
// first when prepare); the result, or the failure of the preparation.
Result runDirectly(kevra_db_handle &h, const Statement &s, const QByteArray &name, bool prepare, bool *prepared)
{
    if (prepare) {
        Result p(PQprepare(connection(h).pg, name.constData(), s.text.constData(), s.count, s.types));
        if (!p.ok())
            return p;
        *prepared = true;
    }
    if (name.isEmpty())
        return Result(PQexecParams(connection(h).pg, s.text.constData(), s.count, s.types, s.values, s.lengths, s.formats, 0));
    return Result(PQexecPrepared(connection(h).pg, name.constData(), s.count, s.values, s.lengths, s.formats, 0));
}

// Sends the same between SAVEPOINT and RELEASE in one pipeline (one round
// trip), without waiting for the results; false when it could not.
bool sendInSavepoint(PGconn *pg, const Statement &s, const QByteArray &name, bool prepare)
{
    if (!PQenterPipelineMode(pg))
        return false;
    bool sent = PQsendQueryParams(pg, "SAVEPOINT gw_statement", 0, nullptr, nullptr, nullptr, nullptr, 0);
    if (prepare)
        sent = sent && PQsendPrepare(pg, name.constData(), s.text.constData(), s.count, s.types);
    if (name.isEmpty())
        sent = sent && PQsendQueryParams(pg, s.text.constData(), s.count, s.types, s.values, s.lengths, s.formats, 0);
    else
        sent = sent && PQsendQueryPrepared(pg, name.constData(), s.count, s.values, s.lengths, s.formats, 0);
    sent = sent && PQsendQueryParams(pg, "RELEASE SAVEPOINT gw_statement", 0, nullptr, nullptr, nullptr, nullptr, 0);
    // The sync point also sends what the pipeline holds.
    return sent && PQpipelineSync(pg);
}

// The results of what sendInSavepoint sent (sent: whether it could): the
// statement's, or the first failure; after a failure the transaction is
// back at the savepoint.
Result receiveInSavepoint(kevra_db_handle &h, bool sent, bool prepare, bool *prepared)
{
    PGconn *pg = connection(h).pg;
    // Each command's result, then the end of the pipeline.
    std::vector<Result> results;
    const int commands = prepare ? 4 : 3;
    for (int i = 0; sent && i < commands; ++i) {
        Result r(PQgetResult(pg));
        if (!r.get()) {
            sent = false;
            break;
        }
        while (PGresult *extra = PQgetResult(pg))
            PQclear(extra);
        results.push_back(std::move(r));
    }
    while (sent) {
        PGresult *r = PQgetResult(pg);
        if (!r)
            break;
        const bool end = PQresultStatus(r) == PGRES_PIPELINE_SYNC;
        PQclear(r);
        if (end)
            break;
    }
    if (!sent || !PQexitPipelineMode(pg)) {
        PQexitPipelineMode(pg);
        throwError(h, nullptr);
    }
    const size_t first = 1; // after SAVEPOINT
    if (prepare)
        *prepared = results[first].ok();
    Result &failedPrepare = results[first];
    Result &run = results[prepare ? first + 1 : first];
    if (run.ok() && results.back().ok())
        return std::move(run);
    PQclear(PQexec(pg, "ROLLBACK TO SAVEPOINT gw_statement; RELEASE SAVEPOINT gw_statement"));
    if (!results[0].ok())
        return std::move(results[0]);
    if (prepare && !failedPrepare.ok())
        return std::move(failedPrepare);
    if (!run.ok())
        return std::move(run);
    return std::move(results.back());
}

// The same between SAVEPOINT and RELEASE, sent in one pipeline (one round
// trip); after a failure the transaction is back at the savepoint.
Result runInSavepoint(kevra_db_handle &h, const Statement &s, const QByteArray &name, bool prepare, bool *prepared)
{
    const bool sent = sendInSavepoint(connection(h).pg, s, name, prepare);
    return receiveInSavepoint(h, sent, prepare, prepared);
}

// A statement's parameters as libpq takes them, and its key among the
// statements prepared on the server: the same text with other parameter
// types is another statement.
struct Call
{
    Call(kevra_db_handle &h, const Translation &tr, const std::vector<Slot> &slotList, const Binds &binds)
        : params(paramsFor(h, slotList, binds))
        , text(tr.text.toUtf8())
    {
        // NULLs whose type the server could not tell from the statement (a
        // bare bind in a select list) go as text, Oracle's NULL of no type.
        for (const int i : tr.textWhenNull) {
            if (size_t(i) < params.size() && params[size_t(i)].null && params[size_t(i)].type == 0)
                params[size_t(i)].type = TextOid;
        }
        types.resize(params.size());
        values.resize(params.size());
        lengths.resize(params.size());
        formats.resize(params.size());
        for (size_t i = 0; i < params.size(); ++i) {
            types[i] = params[i].type;
            values[i] = params[i].null ? nullptr : params[i].value.constData();
            lengths[i] = int(params[i].value.size());
            formats[i] = params[i].format;
        }
        rekey();
    }
    Call(const Call &) = delete;
    Call &operator=(const Call &) = delete;

    void rekey()
    {
        key = text;
        key += '\0';
        for (const Oid type : types)
            key += QByteArray::number(type) + ',';
    }
    int count() const { return int(params.size()); }
    Statement statement() const { return {text, count(), types.data(), values.data(), lengths.data(), formats.data()}; }
    bool sameAs(const Connection::Ahead &ahead) const
    {
        if (ahead.key != key || ahead.values.size() != params.size())
            return false;
        for (size_t i = 0; i < params.size(); ++i) {
            if (ahead.nulls[i] != (values[i] == nullptr) || (values[i] && ahead.values[i] != params[i].value))
                return false;
        }
        return true;
    }

    std::vector<Param> params;
    QByteArray text;
    std::vector<Oid> types;
    std::vector<const char *> values;
    std::vector<int> lengths;
    std::vector<int> formats;
    QByteArray key;
};

// Whether a command now runs inside a transaction that a failure would end
// (outside a block's own): then a savepoint takes back only the command.
bool insideTransaction(kevra_db_handle &h)
{
    return !connection(h).pgAtomic && PQtransactionStatus(connection(h).pg) == PQTRANS_INTRANS;
}

} // namespace

void runStatement(kevra_db_handle &h, Translation &tr, const std::vector<Slot> &slotList, const Binds &binds, ResultSet *result)
{
    ensureConnected(h);
    Call call(h, tr, slotList, binds);
    Result r;
    bool done = false;
    Connection::Ahead &ahead = connection(h).ahead;
    if (ahead.active && call.sameAs(ahead)) {
        // Sent ahead: its results, or its failure, are this statement's
        // (a failure was taken back and runs again below, to be reported
        // as any other).
        ahead = Connection::Ahead();
        r = receiveInSavepoint(h, true, false, nullptr);
        done = r.ok();
    } else {
        settle(h);
    }

    const bool savepoint = insideTransaction(h);
    for (int attempt = 0; !done; ++attempt) {
        QByteArray name = connection(h).pgPrepared.value(call.key);
        bool prepare = false;
        if (name.isEmpty() && connection(h).pgRuns.size() > 4 * kMaxPrepared)
            connection(h).pgRuns.clear(); // texts that ran once, with their values written in
        if (name.isEmpty() && ++connection(h).pgRuns[call.key] >= 2) {
            // Running again: worth preparing on the server.
            if (connection(h).pgPrepared.size() >= kMaxPrepared)
                forgetPrepared(h);
            name = "gw_" + QByteArray::number(++connection(h).pgPreparedSerial);
            prepare = true;
        }
        bool prepared = false;
        const Statement statement = call.statement();
        r = savepoint ? runInSavepoint(h, statement, name, prepare, &prepared) : runDirectly(h, statement, name, prepare, &prepared);
        if (prepare && prepared)
            connection(h).pgPrepared.insert(call.key, name);
        if (r.ok())
            break;
        // Outside an atomic block the failed statement changed nothing
        // and may run again.
        const QByteArray state = r.sqlState();
        const int count = call.count();
        const int unknown = state == "42P18" && !connection(h).pgAtomic && attempt < count ? untypedParameter(r.get()) : 0;
        if (unknown > 0 && unknown <= count && call.values[size_t(unknown - 1)] == nullptr && call.types[size_t(unknown - 1)] == 0) {
            call.types[size_t(unknown - 1)] = TextOid;
            tr.textWhenNull.push_back(unknown - 1);
            call.rekey();
            continue;
        }
        if (schemaMayHaveChanged(state, !name.isEmpty() && !prepare)) {
            // Another connection changed the tables, columns or routines
            // a cached translation or prepared statement was made for.
            forgetTranslations(h);
            if (!connection(h).pgAtomic) {
                const auto [code, message] = oracleError(r.get(), verbOf(tr.text));
                throw StaleStatement(code, message);
            }
        }
        throwError(h, r.get(), verbOf(tr.text));
    }
    if (!result)
        return;
    if (PQresultStatus(r.get()) == PGRES_TUPLES_OK && tr.kind == Translation::Query) {
        result->hasRows = true;
        const int columns = PQnfields(r.get());
        const int rows = PQntuples(r.get());
        std::vector<Oid> columnTypes(static_cast<size_t>(columns));
        std::vector<FieldType> fields(static_cast<size_t>(columns));
        for (int c = 0; c < columns; ++c) {
            columnTypes[size_t(c)] = PQftype(r.get(), c);
            const VType translated = size_t(c) < tr.columnTypes.size() ? tr.columnTypes[size_t(c)] : VType::Unknown;
            fields[size_t(c)] = fieldTypeOf(columnTypes[size_t(c)], translated);
            result->columns.push_back(ResultColumn {columnName(r.get(), c, tr), fields[size_t(c)]});
        }
        result->rows = Rows(size_t(columns));
        std::vector<QVariant> &values = result->rows.values();
        values.reserve(size_t(rows) * size_t(columns));
        for (int row = 0; row < rows; ++row) {
            for (int c = 0; c < columns; ++c)
                values.push_back(fetchValue(r.get(), row, c, columnTypes[size_t(c)], fields[size_t(c)]));
        }
    } else {
        result->rowsAffected = QByteArray(PQcmdTuples(r.get())).toInt();
    }
}

void sendAhead(kevra_db_handle &h, Translation &tr, const std::vector<Slot> &slotList, const Binds &binds)
{
    Connection &c = connection(h);
    if (tr.kind != Translation::Query || c.ahead.active || !c.pg || PQstatus(c.pg) != CONNECTION_OK || !insideTransaction(h))
        return;
    const Call call(h, tr, slotList, binds);
    // Under its prepared name when it has one; never prepared here.
    if (!sendInSavepoint(c.pg, call.statement(), c.pgPrepared.value(call.key), false)) {
        try {
            receiveInSavepoint(h, false, false, nullptr);
        } catch (const DatabaseError &) {
            // Not sent: the statement runs when it is asked for.
        }
        return;
    }
    c.ahead.active = true;
    c.ahead.key = call.key;
    for (size_t i = 0; i < call.params.size(); ++i) {
        c.ahead.nulls.push_back(call.values[i] == nullptr);
        c.ahead.values.push_back(call.values[i] ? call.params[i].value : QByteArray());
    }
}

void settle(kevra_db_handle &h) noexcept
{
    Connection &c = connection(h);
    if (!c.ahead.active)
        return;
    c.ahead = Connection::Ahead();
    try {
        receiveInSavepoint(h, true, false, nullptr);
    } catch (...) {
        // A lost connection shows at the next command (ensureConnected).
    }
}

void runDdl(kevra_db_handle &h, const QString &text)
{
    // The extended protocol takes one statement only.
    const QByteArray t = text.toUtf8();
    runGuarded(
        h, [&] { return PQexecParams(connection(h).pg, t.constData(), 0, nullptr, nullptr, nullptr, nullptr, 0); }, verbOf(text));
    forgetPrepared(h);
}

} // namespace db::sql::pg
