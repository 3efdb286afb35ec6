/*
 * Runs a SQL statement through the gateway and keeps its rows in memory behind a movable cursor.
 * Any edit of the SQL lines calls back into the query, which closes itself and rebuilds its
 * parameter list, keeping values by name. Opening binds the parameters, executes, and builds one
 * field object per column; fields hold no data and read the current row, or the edit buffer while
 * a row is being edited. Posted edits change only the rows in memory, and a copy made before the
 * first post lets them all be undone. Inside, dates travel as day numbers and NULL as an invalid
 * QVariant.
 */
#include "db/query.h"

#include "core/convert.h"
#include "core/errors.h"
#include "db/database.h"
#include "db/errors.h"
#include "db/gateway.h"

#include <QRegularExpression>

#include <atomic>
#include <cmath>

namespace db {

// ---------------------------------------------------------------- SqlLines

void SqlLines::changed()
{
    // Lines that belong to no query have no listener, and a query removes its own while it is
    // being destroyed.
    if (m_onChange)
        m_onChange();
}

void SqlLines::add(const QString &line)
{
    m_lines.append(line);
    changed();
}

void SqlLines::clear()
{
    m_lines.clear();
    changed();
}

void SqlLines::insert(int index, const QString &line)
{
    // An index out of range is moved to the nearest end, so a negative one inserts at the front
    // and a large one appends. removeAt and set do no such thing and need an existing line.
    m_lines.insert(qBound(0, index, int(m_lines.size())), line);
    changed();
}

void SqlLines::removeAt(int index)
{
    m_lines.removeAt(index);
    changed();
}

void SqlLines::set(int index, const QString &line)
{
    m_lines[index] = line;
    changed();
}

// Replaces everything with a single notice, so the query rebuilds its parameters once and not once
// per line.
void SqlLines::setLines(const QStringList &lines)
{
    m_lines = lines;
    changed();
}

QString SqlLines::text() const
{
    QString text;
    // The last line gets a break as well: lines a and b give "a\r\nb\r\n". setText allows for
    // that, so text taken from here splits into the same lines again.
    for (const QString &line : m_lines)
        text += line + QStringLiteral("\r\n");
    return text;
}

void SqlLines::setText(const QString &text)
{
    QStringList lines;
    if (!text.isEmpty()) {
        // The two-character break must come first in the pattern, or each one would count as two
        // breaks with an empty line between.
        static const QRegularExpression lineBreak(QStringLiteral("\r\n|\n|\r"));
        lines = text.split(lineBreak);
        // A final break ends the last line and doesn't start another. Only one empty entry is
        // dropped, so blank lines before it survive.
        if (lines.size() > 1 && lines.last().isEmpty())
            lines.removeLast();
    }
    setLines(lines);
}

// ---------------------------------------------------------------- TParam

void TParam::setAsFloat(double value)
{
    m_type = FieldType::Float;
    m_value = value;
}

void TParam::setAsString(const QString &value)
{
    m_type = FieldType::String;
    m_value = value;
}

void TParam::setAsDateTime(core::DateTime value)
{
    m_type = FieldType::DateTime;
    m_value = value;
}

void TParam::setValue(const QVariant &value)
{
    // A null value empties the parameter but leaves its type as it was, see clear.
    if (!value.isValid() || value.isNull()) {
        clear();
        return;
    }
    // All the listed numeric types are stored as double, so integers beyond 2^53 lose their exact
    // value. Types not listed, bool among them, are kept as text.
    switch (value.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        setAsFloat(value.toDouble());
        break;
    case QMetaType::QDateTime:
        setAsDateTime(core::fromQDateTime(value.toDateTime()));
        break;
    case QMetaType::QDate:
        setAsDateTime(core::encodeDate(value.toDate().year(), value.toDate().month(), value.toDate().day()));
        break;
    default:
        setAsString(value.toString());
    }
}

void TParam::clear()
{
    m_value = QVariant();
}

QVariant TParam::value() const
{
    // The stored day number is turned into a QDateTime for callers. Code that needs the number
    // itself uses asFloat, as bindsOf does.
    if (m_type == FieldType::DateTime && m_value.isValid())
        return core::toQDateTime(m_value.toDouble());
    return m_value;
}

double TParam::asFloat() const
{
    // NULL reads as 0 here and as an empty string in asString, so a caller who must tell them
    // apart has to test for null first.
    if (!m_value.isValid())
        return 0;
    if (m_type == FieldType::String)
        return core::strToFloat(m_value.toString());
    return m_value.toDouble();
}

QString TParam::asString() const
{
    if (!m_value.isValid())
        return QString();
    switch (m_type) {
    case FieldType::Float:
        return core::floatToStr(m_value.toDouble());
    case FieldType::DateTime:
        return core::dateTimeToStr(m_value.toDouble());
    default:
        return m_value.toString();
    }
}

// ---------------------------------------------------------------- TField

static QVariant outward(FieldType type, const QVariant &raw)
{
    // Rows hold dates as day numbers; this is the one place where field reads and valueAt turn
    // them into QDateTime.
    if (type == FieldType::DateTime && raw.isValid())
        return core::toQDateTime(raw.toDouble());
    return raw;
}

// Keeps the query and a column number, never a value, so the same field shows another row as soon
// as the cursor moves. The query destroys its fields when it closes, and pointers to them end
// there.
TField::TField(TQuery &query, int index, const QString &name, FieldType type)
    : m_query(query)
    , m_index(index)
    , m_name(name)
    , m_type(type)
{
}

bool TField::isNull() const
{
    // Also true for an open set without rows, because rawValue returns an invalid value there.
    return !m_query.rawValue(m_index).isValid();
}

QVariant TField::value() const
{
    return outward(m_type, m_query.rawValue(m_index));
}

QString TField::asString() const
{
    const QVariant raw = m_query.rawValue(m_index);
    if (!raw.isValid())
        return QString();
    switch (m_type) {
    case FieldType::Float:
        // A numeric column may hold its value as something other than a double; that goes out as
        // its own text and is not squeezed through a double.
        return raw.typeId() == QMetaType::Double ? core::floatToStr(raw.toDouble()) : raw.toString();
    case FieldType::DateTime:
        return core::dateTimeToStr(raw.toDouble());
    default:
        return raw.toString();
    }
}

double TField::asFloat() const
{
    const QVariant raw = m_query.rawValue(m_index);
    if (!raw.isValid())
        return 0;
    if (raw.typeId() == QMetaType::QString)
        return core::strToFloat(raw.toString());
    return raw.toDouble();
}

int TField::asInteger() const
{
    const QVariant raw = m_query.rawValue(m_index);
    if (!raw.isValid())
        return 0;
    if (raw.typeId() == QMetaType::QString)
        return core::strToInt(raw.toString().trimmed());
    // Rounds to the nearest integer, with halves going to the even one under the default rounding
    // mode: 2.5 gives 2 and 3.5 gives 4.
    return int(std::lrint(raw.toDouble()));
}

core::DateTime TField::asDateTime() const
{
    const QVariant raw = m_query.rawValue(m_index);
    if (!raw.isValid())
        return 0;
    // Text is never parsed as a date here; a text value raises an error even if it looks like one.
    if (raw.typeId() == QMetaType::QString)
        throw core::ConversionError(QStringLiteral("'%1' não é uma data e hora válida").arg(raw.toString()));
    return raw.toDouble();
}

void TField::setValue(const QVariant &value)
{
    QVariant raw;
    if (value.isValid() && !value.isNull()) {
        // The value is brought to the form the column's rows use, so that later reads find an
        // edited value like a fetched one. A null input skips this and stores an invalid QVariant.
        switch (m_type) {
        case FieldType::Float:
            raw = value.typeId() == QMetaType::QString ? core::strToFloat(value.toString()) : value.toDouble();
            break;
        case FieldType::DateTime:
            if (value.typeId() == QMetaType::QDateTime)
                raw = core::fromQDateTime(value.toDateTime());
            else if (value.typeId() == QMetaType::QDate)
                raw = core::encodeDate(value.toDate().year(), value.toDate().month(), value.toDate().day());
            else
                raw = value.toDouble();
            break;
        case FieldType::Blob:
            raw = value.toByteArray();
            break;
        default:
            raw = value.toString();
        }
    }
    m_query.setRawValue(m_index, raw);
}

void TField::setAsString(const QString &value)
{
    // Empty input means NULL for numbers, dates and blobs, where there is nothing to convert. A
    // text field stores the empty string as it is.
    if (value.isEmpty() && m_type != FieldType::String)
        setValue(QVariant());
    else
        setValue(value);
}

void TField::setAsFloat(double value)
{
    setValue(value);
}

void TField::setAsDateTime(core::DateTime value)
{
    // A text column receives the formatted date. Any other gets the day number directly, which is
    // the raw form already.
    if (m_type == FieldType::String)
        setValue(core::dateTimeToStr(value));
    else
        m_query.setRawValue(m_index, value);
}

void TField::clear()
{
    setValue(QVariant());
}

// ---------------------------------------------------------------- TQuery

TQuery::TQuery(QObject *parent, Session &session)
    : QObject(parent)
    , m_session(session)
{
    m_sql.m_onChange = [this] { sqlChanged(); };
}

TQuery::~TQuery()
{
    // The callback captures this query, so it is removed before destruction goes on. The database
    // is then told to forget the query, without the closed signal that close would send.
    m_sql.m_onChange = nullptr;
    if (m_openOn)
        m_openOn->detachDataSet(this);
}

void TQuery::setDatabaseName(const QString &alias)
{
    // Setting the same alias again leaves an open result untouched. A different one closes it
    // first, since its rows came from the old database.
    if (alias == m_databaseName)
        return;
    close();
    m_databaseName = alias;
}

TDatabase *TQuery::database() const
{
    return TDatabase::find(m_databaseName, m_session);
}

void TQuery::sqlChanged()
{
    // The fields and rows describe the old statement, so they go before the text changes.
    close();
    m_text = m_sql.text();
    std::vector<TParam> params;
    for (const QString &name : parameterNames(m_text)) {
        TParam param(name);
        // A parameter that occurs in the new text keeps its type and value, compared without
        // regard to case; the others are lost. The list is replaced as a whole, so references from
        // paramByName don't survive a change of the SQL.
        for (const TParam &old : m_params) {
            if (old.name().compare(name, Qt::CaseInsensitive) == 0) {
                param.m_type = old.m_type;
                param.m_value = old.m_value;
                break;
            }
        }
        params.push_back(std::move(param));
    }
    m_params = std::move(params);
}

TParam *TQuery::findParam(const QString &name)
{
    for (TParam &p : m_params)
        if (p.name().compare(name, Qt::CaseInsensitive) == 0)
            return &p;
    return nullptr;
}

TParam &TQuery::paramByName(const QString &name)
{
    if (TParam *p = findParam(name))
        return *p;
    throw core::Exception(QStringLiteral("Parâmetro '%1' não encontrado").arg(name));
}

TDatabase &TQuery::connectedDatabase()
{
    TDatabase *db = database();
    if (!db)
        throw DatabaseError(0, QStringLiteral("Banco de dados desconhecido: '%1'").arg(m_databaseName));
    if (!db->connected())
        db->open();
    // Checked again because open may return without a connection; callers can rely on the database
    // they get being connected.
    if (!db->connected())
        throw DatabaseError(3114, QStringLiteral("not connected to ORACLE"));
    return *db;
}

static std::vector<BindValue> bindsOf(const std::vector<TParam> &params)
{
    std::vector<BindValue> binds;
    binds.reserve(params.size());
    for (const TParam &p : params) {
        QVariant v;
        // Dates are bound as day numbers, not as the QDateTime that value would return. A NULL
        // parameter is still sent under its name, with an invalid value.
        if (!p.isNull())
            v = p.dataType() == FieldType::DateTime ? QVariant(p.asFloat()) : p.value();
        binds.emplace_back(p.name(), v);
    }
    return binds;
}

namespace {
// One count for all queries of the process. Relaxed order is enough, as nothing else is
// synchronised through it.
std::atomic<quint64> s_statementsRun {0};
void countStatement()
{
    s_statementsRun.fetch_add(1, std::memory_order_relaxed);
}
} // namespace

quint64 TQuery::statementsRun()
{
    return s_statementsRun.load(std::memory_order_relaxed);
}

void TQuery::open()
{
    if (active())
        return;
    TDatabase &db = connectedDatabase();
    // Counted before the run, so a statement that fails counts too. prefetch and openWith leave
    // the count alone.
    countStatement();
    ResultSet result = execute(db.handle(), m_text, bindsOf(m_params));
    // By now the statement has run, so whatever it changed remains the transaction's business;
    // only the opening fails.
    if (!result.hasRows)
        throw DatabaseError(0, QStringLiteral("O comando não retorna um conjunto de resultados"));
    fill(db, result.columns, std::move(result.rows));
}

void TQuery::prefetch()
{
    if (active())
        return;
    // Uses the same text and binds as open. Changing a parameter in between means that open asks
    // for a different query.
    db::prefetch(connectedDatabase().handle(), m_text, bindsOf(m_params));
}

void TQuery::openWith(const std::vector<ResultColumn> &columns, Rows rows)
{
    if (active())
        return;
    // The rows come from the caller and nothing is executed, but a connected database is still
    // needed, because fill registers the query with it.
    fill(connectedDatabase(), columns, std::move(rows));
}

void TQuery::fill(TDatabase &db, const std::vector<ResultColumn> &columns, Rows rows)
{
    m_fields.clear();
    m_types.clear();
    for (size_t i = 0; i < columns.size(); ++i) {
        m_fields.push_back(std::make_unique<TField>(*this, int(i), columns[i].name, columns[i].type));
        m_types.push_back(columns[i].type);
    }
    m_rows = std::move(rows);
    m_originalRows.clear();
    m_updatesPending = false;
    m_state = State::Browse;
    // Remembered so that closing detaches from this very database and needs no second lookup by
    // alias.
    m_openOn = &db;
    db.attachDataSet(this);
    m_current = 0;
    m_bof = true;
    m_eof = m_rows.empty();
    // Sent last, when the fields exist and the cursor is on the first row, so that listeners can
    // read at once. An empty set starts with both end flags set.
    Q_EMIT opened();
}

void TQuery::close()
{
    if (!active())
        return;
    m_state = State::Inactive;
    m_fields.clear();
    m_types.clear();
    m_rows.clear();
    m_originalRows.clear();
    // An edit still in progress is thrown away, not posted, and so are posted changes held in the
    // rows.
    m_editBuffer.clear();
    m_updatesPending = false;
    m_current = 0;
    m_bof = m_eof = true;
    if (m_openOn)
        m_openOn->detachDataSet(this);
    m_openOn = nullptr;
    Q_EMIT closed();
}

void TQuery::setActive(bool on)
{
    if (on)
        open();
    else
        close();
}

void TQuery::execSQL()
{
    // An open result is dropped first. Rows returned by the statement are ignored, and the
    // affected count keeps its old value if execution throws.
    close();
    TDatabase &db = connectedDatabase();
    countStatement();
    ResultSet result = execute(db.handle(), m_text, bindsOf(m_params));
    m_rowsAffected = result.rowsAffected;
}

void TQuery::checkActive() const
{
    if (!active())
        throw core::Exception(QStringLiteral("Não é possível executar esta operação num conjunto de dados fechado"));
}

TField &TQuery::field(int index)
{
    checkActive();
    if (index < 0 || index >= fieldCount())
        throw core::Exception(QStringLiteral("Índice de campo fora dos limites"));
    return *m_fields[size_t(index)];
}

TField *TQuery::findField(const QString &name)
{
    // The first of several equal names wins. On a closed query there are no fields, so the search
    // finds nothing.
    for (auto &f : m_fields)
        if (f->fieldName().compare(name, Qt::CaseInsensitive) == 0)
            return f.get();
    return nullptr;
}

TField &TQuery::fieldByName(const QString &name)
{
    if (TField *f = findField(name))
        return *f;
    throw core::Exception(QStringLiteral("Campo '%1' não encontrado").arg(name));
}

QStringList TQuery::fieldNames() const
{
    QStringList names;
    for (const auto &f : m_fields)
        names << f->fieldName();
    return names;
}

void TQuery::moveTo(int index, bool scrolledSignal)
{
    // Must come before the cursor changes: post writes the edit buffer into the current row, and
    // after the move that would be the wrong one.
    if (m_state == State::Edit)
        post();
    m_current = index;
    if (scrolledSignal)
        Q_EMIT scrolled();
}

void TQuery::first()
{
    checkActive();
    moveTo(0);
    m_bof = true;
    m_eof = m_rows.empty();
}

void TQuery::next()
{
    checkActive();
    // On the last row the cursor stays and only the end flag is set, so a loop until eof sees each
    // row once: with 3 rows, the third call ends it. A pending edit is posted either way.
    if (m_current + 1 < recordCount()) {
        moveTo(m_current + 1);
        m_bof = m_eof = false;
    } else {
        if (m_state == State::Edit)
            post();
        m_eof = true;
    }
}

void TQuery::prior()
{
    checkActive();
    // Arriving at the first row doesn't set the begin flag; a further call from there does.
    if (m_current > 0) {
        moveTo(m_current - 1);
        m_bof = m_eof = false;
    } else {
        if (m_state == State::Edit)
            post();
        m_bof = true;
    }
}

void TQuery::last()
{
    checkActive();
    // The lower limit keeps the index at 0 in an empty set, where it would otherwise be -1.
    moveTo(std::max(0, recordCount() - 1));
    m_eof = true;
    m_bof = m_rows.empty();
}

void TQuery::setRecNo(int recNo)
{
    checkActive();
    if (m_rows.empty())
        return;
    // Record numbers start at 1 and are held within the set: with 10 rows, 0 goes to index 0 and
    // 15 to index 9.
    moveTo(qBound(1, recNo, recordCount()) - 1);
    m_bof = m_eof = false;
}

void TQuery::setCachedUpdates(bool on)
{
    // Only the unfinished edit is dropped. Changes posted earlier stay in the rows until
    // cancelUpdates or close.
    if (!on && m_state == State::Edit)
        cancel();
    m_cachedUpdates = on;
}

void TQuery::edit()
{
    checkActive();
    if (m_state == State::Edit)
        return;
    if (!m_cachedUpdates)
        throw core::Exception(QStringLiteral("Não é possível alterar um conjunto de dados somente leitura"));
    if (m_rows.empty())
        throw core::Exception(QStringLiteral("Não é possível executar esta operação num conjunto de dados vazio"));
    // Edits go to a copy of the row, so cancel needs only to discard the buffer.
    const Rows::Row current = m_rows[size_t(m_current)];
    m_editBuffer.assign(current.begin(), current.end());
    m_state = State::Edit;
}

void TQuery::post()
{
    if (m_state != State::Edit)
        return;
    // The copy is taken once, before the first post changes anything. Later posts leave it alone,
    // so cancelUpdates returns to the rows as they were opened.
    if (m_originalRows.empty())
        m_originalRows = m_rows;
    std::move(m_editBuffer.begin(), m_editBuffer.end(), m_rows.row(size_t(m_current)).begin());
    m_editBuffer.clear();
    m_state = State::Browse;
    m_updatesPending = true;
    Q_EMIT recordChanged();
}

void TQuery::cancel()
{
    if (m_state != State::Edit)
        return;
    m_editBuffer.clear();
    m_state = State::Browse;
    Q_EMIT recordChanged();
}

void TQuery::cancelUpdates()
{
    cancel();
    if (!m_originalRows.empty())
        m_rows = std::move(m_originalRows);
    // A moved-from container has no promised content. Clearing it matters because post takes an
    // empty copy as the sign that no change was made yet.
    m_originalRows.clear();
    m_updatesPending = false;
    if (active())
        Q_EMIT recordChanged();
}

QVariant TQuery::rawValue(int column) const
{
    checkActive();
    // While editing, fields see the values typed so far and not the row beneath them.
    if (m_state == State::Edit)
        return m_editBuffer.at(size_t(column));
    if (m_rows.empty())
        return QVariant();
    return m_rows[size_t(m_current)].at(size_t(column));
}

void TQuery::setRawValue(int column, const QVariant &value)
{
    // Values can change only between edit and post or cancel, and until post they stay in the
    // buffer.
    if (m_state != State::Edit)
        throw core::Exception(QStringLiteral("O conjunto de dados não está em modo de edição ou inclusão"));
    m_editBuffer.at(size_t(column)) = value;
    Q_EMIT recordChanged();
}

QVariant TQuery::valueAt(int row, int column) const
{
    // Reads any row without moving the cursor. The row being edited shows its buffer, so it agrees
    // with what the fields return.
    if (row == m_current && m_state == State::Edit)
        return outward(m_types.at(size_t(column)), m_editBuffer.at(size_t(column)));
    return outward(m_types.at(size_t(column)), m_rows.at(size_t(row)).at(size_t(column)));
}

} // namespace db
