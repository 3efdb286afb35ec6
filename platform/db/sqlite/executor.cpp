// Runs translated statements on SQLite: binding, fetching in the gateway's
// types, and the statements of stored procedures.

#include "core/datetime.h"
#include "db/errors.h"
#include "db/gateway.h"
#include "db/sql/catalog_reader.h"
#include "db/sqlite/sqlite_p.h"
#include "db/sqlite/value_p.h"

#include <cmath>

namespace db::sql {

// Compiles exactly one statement or throws. The caller owns the result and hands it to a Prepared,
// so that it is released when an error is thrown later.
sqlite3_stmt *prepare(kevra_db_handle &h, const QString &sql)
{
    sqlite3 *db = sqliteOf(h);
    sqlite3_stmt *stmt = nullptr;
    const QByteArray utf8 = sql.toUtf8();
    const char *tail = nullptr;
    const int rc = sqlite3_prepare_v2(db, utf8.constData(), int(utf8.size()), &stmt, &tail);
    if (rc != SQLITE_OK)
        throwSqliteError(db, rc);
    // SQLite reports success with no statement for text that holds just blanks or comments.
    if (!stmt)
        throw DatabaseError(900, QStringLiteral("invalid SQL statement"));
    // One statement, all of the text: what follows it may only be blanks,
    // comments and ';', never a statement that would go unnoticed.
    const char *end = utf8.constData() + utf8.size();
    // The rest is compiled to see what it is. After "SELECT 1; -- done" it yields no statement and
    // is accepted; after "SELECT 1; DELETE FROM T" it yields one, and the call fails before
    // anything has run.
    bool more = tail && tail != end;
    while (more) {
        sqlite3_stmt *next = nullptr;
        const char *after = nullptr;
        const int nextRc = sqlite3_prepare_v2(db, tail, int(end - tail), &next, &after);
        // Finalized at once, as it is not to be run; the pointer is afterwards just tested for
        // null.
        sqlite3_finalize(next);
        // The test for no progress keeps the loop from running forever on the same tail.
        if (nextRc != SQLITE_OK || next || !after || after == tail) {
            // No Prepared owns the statement yet, so it must be released by hand before the throw.
            sqlite3_finalize(stmt);
            throw DatabaseError(933, QStringLiteral("SQL command not properly ended"));
        }
        tail = after;
        more = tail != end;
    }
    return stmt;
}

// Runs the statements of a script in order and discards their rows. Each is compiled after the one
// before it has run, so it can use a table just created. If one fails the rest are not run, and
// what the earlier ones did is not undone here.
void runNative(kevra_db_handle &h, const QString &script)
{
    const QByteArray utf8 = script.toUtf8();
    const char *rest = utf8.constData();
    while (rest && *rest) {
        sqlite3_stmt *stmt = nullptr;
        const char *tail = nullptr;
        int rc = sqlite3_prepare_v2(sqliteOf(h), rest, -1, &stmt, &tail);
        if (rc != SQLITE_OK)
            throwSqliteError(sqliteOf(h), rc);
        // Moved on before the null test, or a comment or blank remainder would be compiled again
        // without end.
        rest = tail;
        if (!stmt)
            continue;
        // Releases the statement at the end of the pass, and also when the error below is thrown.
        Prepared owner(stmt);
        while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        }
        if (rc != SQLITE_DONE)
            throwSqliteError(sqliteOf(h), rc);
    }
}

namespace {

// Binds a value in the storage form its kind calls for. Dates and times become a number of days,
// so SQL can compare and subtract them as numbers.
void bindVariant(sqlite3_stmt *st, int index, const QVariant &v)
{
    switch (bindKindOf(v)) {
    case BindKind::Null:
        sqlite3_bind_null(st, index);
        return;
    case BindKind::Real:
        sqlite3_bind_double(st, index, v.toDouble());
        return;
    case BindKind::Integer:
        sqlite3_bind_int64(st, index, v.toLongLong());
        return;
    case BindKind::DateTime:
        sqlite3_bind_double(st, index, core::fromQDateTime(v.toDateTime()));
        return;
    case BindKind::Date:
        sqlite3_bind_double(st, index, core::encodeDate(v.toDate().year(), v.toDate().month(), v.toDate().day()));
        return;
    case BindKind::Bytes: {
        const QByteArray b = v.toByteArray();
        // The byte array is gone at the end of this case, before the statement runs, so SQLite has
        // to take its own copy.
        sqlite3_bind_blob(st, index, b.constData(), int(b.size()), SQLITE_TRANSIENT);
        return;
    }
    case BindKind::Text: {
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
        // Nothing to parse here: integers, booleans and dates already have a numeric form.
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
    // Below 9e15 a double holds whole numbers exactly, so the cast loses nothing. The text "12"
    // binds as the integer 12, and 12.5 stays a real.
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

// Slot i - 1 fills parameter i, so the slots must be in the order of the parameters in the text.
// Parameters beyond the last slot stay unbound, which SQLite reads as NULL.
void bindSlots(kevra_db_handle &h, sqlite3_stmt *st, const std::vector<Slot> &bindSlots_, const Binds &binds)
{
    const int count = sqlite3_bind_parameter_count(st);
    for (int i = 1; i <= count && i <= int(bindSlots_.size()); ++i) {
        const Slot &slot = bindSlots_[size_t(i - 1)];
        switch (slot.kind) {
        case Slot::UserBind:
            // The flag selects numeric reading, so a text bind there must hold a number or the
            // statement fails before it runs.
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
    // Runs on errors too. The reset ends the execution, so a cached statement doesn't stay busy,
    // and clearing the bindings keeps values from reaching its next use. An own statement is still
    // valid here, because members are destroyed after this body.
    ~StatementUse()
    {
        if (stmt) {
            sqlite3_reset(stmt);
            sqlite3_clear_bindings(stmt);
        }
    }
};

// Picks the statement to run and compiles the translation's cached one at first use. A compiled
// statement belongs to its connection, so a translation must be used with the handle it was made
// for.
void useStatement(kevra_db_handle &h, Translation &tr, StatementUse &use)
{
    if (!tr.prepared)
        tr.prepared = std::make_unique<Prepared>(prepare(h, tr.text));
    // the cached statement of a translation made on this connection
    sqlite3_stmt *cached = static_cast<Prepared *>(tr.prepared.get())->stmt;
    // Busy means stepped but neither finished nor reset, as when a translation is run again during
    // its own execution. Binding or resetting it then would disturb the outer run.
    if (sqlite3_stmt_busy(cached)) {
        use.own = std::make_unique<Prepared>(prepare(h, tr.text));
        use.stmt = use.own->stmt;
    } else {
        use.stmt = cached;
    }
}

// Unknown is passed on as Unknown, which tells runStatement to look further for the type.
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

// Writes whole numbers without a decimal part and others with at most 15 significant digits, which
// hides binary rounding: 5.0 gives "5" and 0.1 + 0.2 gives "0.3".
QString numberText(const QVariant &v)
{
    if (v.typeId() == QMetaType::LongLong)
        return QString::number(v.toLongLong());
    const double d = v.toDouble();
    if (d == std::floor(d) && std::fabs(d) < 1e15)
        return QString::number(qlonglong(d));
    return QString::number(d, 'g', 15);
}

// Brings a value to the column's type where that is possible. What doesn't convert is returned
// unchanged and raises nothing: the text "abc" in a Float column stays text. NULL, an invalid
// QVariant, passes through.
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
            // The blanks are trimmed first, so a padded "12.5 " still becomes a number.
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
    // This shortcut must keep giving the same results as convertTo; a change to one needs the
    // matching change in the other. Stored types without a case of their own leave the switch and
    // go through convertTo at the end.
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
            // Rounds to the nearest second: 0.5000001 days is 43200.00864 seconds, which becomes
            // 43200 and so 0.5.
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
        // A column of unknown type is kept as stored, because runStatement must see the stored
        // types of all its rows before it chooses.
        return valueOf(v);
    }
    return convertTo(type, valueOf(v));
}

} // namespace

// Binds, steps to the end and fills the result: rows and columns for a query, a count of changed
// rows otherwise. A null result means the statement is run just for its effect.
void runStatement(kevra_db_handle &h, Translation &tr, const std::vector<Slot> &bindSlots_, const Binds &binds, ResultSet *result)
{
    // Declared first so that its destructor resets the statement on every way out, including the
    // throws below.
    StatementUse use;
    useStatement(h, tr, use);
    sqlite3_stmt *st = use.stmt;
    bindSlots(h, st, bindSlots_, binds);
    const bool query = tr.kind == Translation::Query;
    const int columns = query ? sqlite3_column_count(st) : 0;
    std::vector<FieldType> types(size_t(columns), FieldType::Unknown);
    for (int i = 0; i < columns; ++i) {
        // The translator's type has precedence, then the type declared for the table column. What
        // is still Unknown is decided from the fetched values.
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
    // One flat list, row after row: with 3 columns, index 7 is row 2, column 1, counted from 0.
    std::vector<QVariant> &values = rows.values();
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        // Unwanted rows are still stepped through, because the statement has to run to its end to
        // take full effect and to report a late error.
        if (!query || !result)
            continue;
        for (int i = 0; i < columns; ++i)
            values.push_back(typedColumnValue(st, i, types[size_t(i)]));
    }
    // Thrown before the result is touched, so a query that fails halfway leaves no partial rows in
    // it.
    if (rc != SQLITE_DONE)
        throwSqliteError(sqliteOf(h), rc);
    if (!result)
        return;
    if (query) {
        result->hasRows = true;
        for (int i = 0; i < columns; ++i) {
            FieldType &type = types[size_t(i)];
            if (type == FieldType::Unknown) {
                // Text wins over bytes and bytes over numbers, since a number can be written as
                // text but not every text read as a number. A column holding 5 and "n/a" becomes
                // String and its 5 becomes "5". With no rows, or NULLs alone, it is String too.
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
        // Needed just when a type was settled after fetching. Columns converted earlier pass
        // through again unchanged. With no columns there are no values, so the remainder by
        // columns is not reached with zero.
        if (!allTyped) {
            for (size_t v = 0; v < values.size(); ++v) {
                const size_t i = v % size_t(columns);
                values[v] = convertTo(types[i], values[v]);
            }
        }
        // Moved last, because the type search and the conversion above still read the rows.
        result->rows = std::move(rows);
    } else {
        result->rowsAffected = sqlite3_changes(sqliteOf(h));
    }
}

// Runs the statements of a procedure in order. args must hold a value for every entry of r.params,
// in that order. No transaction is opened here, so when a statement fails the ones before it are
// not undone by this function.
void runProcedure(kevra_db_handle &h, const Routine &r, const std::vector<QVariant> &args)
{
    for (const QString &text : r.statements) {
        // Compiled just before it runs, so a statement can use a table that an earlier one
        // created.
        Prepared st(prepare(h, text));
        const int count = sqlite3_bind_parameter_count(st.stmt);
        for (int i = 1; i <= count; ++i) {
            const char *raw = sqlite3_bind_parameter_name(st.stmt, i);
            // SQLite's name includes the leading mark, so ":amount" becomes AMOUNT, matching the
            // upper-case parameter list. A plain "?" has no name.
            const QString name = raw ? QString::fromUtf8(raw + 1).toUpper() : QString();
            const qsizetype index = r.params.indexOf(name);
            // A name that is not among the parameters is bound as NULL and raises no error.
            bindVariant(st.stmt, i, index >= 0 ? args[size_t(index)] : QVariant());
        }
        int rc;
        while ((rc = sqlite3_step(st.stmt)) == SQLITE_ROW) {
        }
        if (rc != SQLITE_DONE)
            throwSqliteError(sqliteOf(h), rc);
    }
}

// Evaluates the call's arguments and then runs the procedure with the values. SQLite does the
// evaluation: the arguments 1 + 2 and 'X' become "SELECT 1 + 2, 'X'", whose one row gives 3 and
// "X". The step's procedure must not be null.
void runProcedureStep(kevra_db_handle &h, const BlockStep &step, const std::vector<Slot> &bindSlots_, const Binds &binds)
{
    std::vector<QVariant> args;
    // Without arguments there is nothing to select, and a bare SELECT would not compile.
    if (!step.arguments.empty()) {
        QString select = QStringLiteral("SELECT ") + QStringList(step.arguments.begin(), step.arguments.end()).join(QStringLiteral(", "));
        Prepared st(prepare(h, select));
        // The slots must be those of the argument expressions, numbered in the order the joined
        // text uses them.
        bindSlots(h, st.stmt, bindSlots_, binds);
        const int rc = sqlite3_step(st.stmt);
        if (rc != SQLITE_ROW)
            throwSqliteError(sqliteOf(h), rc);
        for (int i = 0; i < int(step.arguments.size()); ++i)
            args.push_back(columnValue(st.stmt, i));
    }
    // Called after the block above has ended, so the argument query is finished before the
    // procedure's statements start to write.
    runProcedure(h, *step.procedure, args);
}

} // namespace db::sql
