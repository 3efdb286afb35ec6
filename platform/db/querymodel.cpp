/*
 * Presents the records of a query as a Qt table by caching how columns map to fields, how many
 * rows there are and which row is current. That cache is rebuilt inside a model reset when the
 * query is replaced, opens, closes or is destroyed, and when the column layout is replaced. Views
 * then read cell text, alignment and check state through the cache, while the values themselves
 * come from the query at the time of the call. Moves and edits travel the other way: the model
 * acts on the query, and the query's signals lead back to the change notices that views receive.
 */
#include "db/querymodel.h"

#include "core/convert.h"
#include "core/datetime.h"
#include "db/query.h"

#include <QDateTime>
#include <QPointer>

#include <exception>
#include <utility>

namespace db {

class QueryModel::Private
{
public:
    // Turns null by itself when the query is destroyed, before its destroyed signal is emitted, so
    // the reset run by that signal finds no open query.
    QPointer<TQuery> query;
    std::vector<Column> columns;
    std::vector<int> fields; // column -> field of the open query, -1 for none
    // Row count as of the last resolve(). Views see this number until the next reset, so holds()
    // checks a row against both it and the query's live count.
    int rows = 0;
    // The row last announced as current, kept so that the scrolled handler knows which header
    // section to repaint as well as the new one.
    int current = -1;
    CellStyle style;
    std::exception_ptr failure; // of the last setData
    QList<QMetaObject::Connection> connections;

    bool open() const { return query && query->active(); }

    // Binds the columns to the fields of the open query.
    void resolve()
    {
        // Must run between beginResetModel() and endResetModel(), since it changes the row count
        // and possibly the column count. For a closed query the bindings stay empty, so field()
        // gives -1 for all columns.
        fields.clear();
        rows = 0;
        current = -1;
        if (!open())
            return;
        const int count = query->fieldCount();
        if (columns.empty()) {
            for (int i = 0; i < count; ++i)
                fields.push_back(i);
        } else {
            for (const Column &c : columns)
                fields.push_back(fieldFor(c));
        }
        rows = query->recordCount();
        // recNo() is 1-based and 0 when empty, so record 3 becomes row 2 and an empty result
        // becomes -1.
        current = query->recNo() - 1;
    }

    int fieldFor(const Column &c) const
    {
        if (!open())
            return -1;
        // A name takes precedence over the position: when the name is not found the column stays
        // unbound, even if fieldIndex would be valid.
        if (!c.fieldName.isEmpty()) {
            const TField *f = query->findField(c.fieldName);
            return f ? f->index() : -1;
        }
        return c.fieldIndex >= 0 && c.fieldIndex < query->fieldCount() ? c.fieldIndex : -1;
    }

    int field(int column) const { return column >= 0 && size_t(column) < fields.size() ? fields[size_t(column)] : -1; }

    // A row that the open query holds.
    bool holds(int row) const { return open() && row >= 0 && row < rows && row < query->recordCount(); }
};

QueryModel::QueryModel(QObject *parent)
    : QAbstractTableModel(parent)
    , d(std::make_unique<Private>())
{
}

QueryModel::~QueryModel()
{
    // The connected lambdas use d, which is destroyed before the QObject base class would drop the
    // connections itself.
    for (const auto &connection : std::as_const(d->connections))
        disconnect(connection);
}

TQuery *QueryModel::query() const
{
    return d->query;
}

void QueryModel::setQuery(TQuery *query)
{
    // Setting the same query again neither resets the model nor connects its signals twice.
    if (d->query == query)
        return;
    for (const auto &connection : std::as_const(d->connections))
        disconnect(connection);
    d->connections.clear();
    beginResetModel();
    d->query = query;
    d->resolve();
    endResetModel();
    if (!query)
        return;
    // Shared by the opened, closed and destroyed signals; resolve() works out from the query's
    // state which of them applies.
    const auto reset = [this] {
        beginResetModel();
        d->resolve();
        endResetModel();
    };
    d->connections << connect(query, &TQuery::opened, this, reset) << connect(query, &TQuery::closed, this, reset)
                   << connect(query, &QObject::destroyed, this, reset)
                   << connect(query, &TQuery::scrolled, this,
                              [this] {
                                  // With a move from record 1 to record 3, old is 0 and the new
                                  // row is 2: both header sections are repainted, so the marker
                                  // leaves one and appears in the other, and then
                                  // currentRowChanged(2) is emitted.
                                  const int old = d->current;
                                  d->current = d->open() ? d->query->recNo() - 1 : -1;
                                  if (old == d->current)
                                      return;
                                  if (d->holds(old))
                                      Q_EMIT headerDataChanged(Qt::Vertical, old, old);
                                  if (d->holds(d->current))
                                      Q_EMIT headerDataChanged(Qt::Vertical, d->current, d->current);
                                  Q_EMIT currentRowChanged(d->current);
                              })
                   << connect(query, &TQuery::recordChanged, this, [this] {
                          // An edit touches the current record only, or all of them when undone.
                          if (!d->open() || d->rows == 0 || columnCount() == 0)
                              return;
                          const int row = d->query->recNo() - 1;
                          // No pending updates in Browse state is taken as an undo of everything.
                          // With 5 rows and record 3 current, that refreshes rows 0 to 4;
                          // otherwise just row 2.
                          const bool all = !d->query->updatesPending() && d->query->state() == TQuery::State::Browse;
                          Q_EMIT dataChanged(index(all ? 0 : row, 0), index(all ? d->rows - 1 : row, columnCount() - 1));
                      });
}

void QueryModel::setColumns(std::vector<Column> columns)
{
    beginResetModel();
    d->columns = std::move(columns);
    d->resolve();
    endResetModel();
}

bool QueryModel::hasColumns() const
{
    return !d->columns.empty();
}

const std::vector<QueryModel::Column> &QueryModel::columns() const
{
    return d->columns;
}

void QueryModel::setColumn(int index, const Column &column)
{
    if (index < 0 || size_t(index) >= d->columns.size())
        return;
    d->columns[size_t(index)] = column;
    // While the query is closed there are no bindings to update; the stored column is then bound
    // by resolve() on the next open.
    if (size_t(index) < d->fields.size())
        d->fields[size_t(index)] = d->fieldFor(column);
    Q_EMIT headerDataChanged(Qt::Horizontal, index, index);
    if (d->rows > 0)
        Q_EMIT dataChanged(this->index(0, index), this->index(d->rows - 1, index));
}

QueryModel::Column QueryModel::column(int index) const
{
    if (index >= 0 && size_t(index) < d->columns.size())
        return d->columns[size_t(index)];
    // Without a laid-out column, a default one is made up that carries the bound field's position,
    // or -1 when the index is out of range.
    Column automatic;
    automatic.fieldIndex = d->field(index);
    return automatic;
}

int QueryModel::fieldOf(int column) const
{
    return d->field(column);
}

void QueryModel::setCellStyle(CellStyle style)
{
    d->style = std::move(style);
    // The role list tells views that text, alignment and check states are unchanged.
    if (d->rows > 0 && columnCount() > 0)
        Q_EMIT dataChanged(index(0, 0), index(d->rows - 1, columnCount() - 1),
                           {Qt::BackgroundRole, Qt::ForegroundRole, Qt::FontRole});
}

int QueryModel::currentRow() const
{
    return d->open() && d->query->recordCount() > 0 ? d->query->recNo() - 1 : -1;
}

void QueryModel::setCurrentRow(int row)
{
    // Leaves d->current alone; the scrolled handler updates it and notifies the views.
    if (d->holds(row))
        d->query->setRecNo(row + 1);
}

QString QueryModel::displayText(int row, int column) const
{
    const int field = d->field(column);
    if (field < 0 || !d->holds(row))
        return QString();
    const QVariant value = d->query->valueAt(row, field);
    if (!value.isValid() || value.isNull())
        return QString();
    switch (value.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Int:
    case QMetaType::LongLong:
        return core::floatToStr(value.toDouble());
    case QMetaType::QDateTime:
        return core::dateTimeToStr(core::fromQDateTime(value.toDateTime()));
    default:
        return value.toString();
    }
}

int QueryModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : d->rows;
}

int QueryModel::columnCount(const QModelIndex &parent) const
{
    if (parent.isValid())
        return 0;
    // Laid-out columns count even while the query is closed, so their headers remain; automatic
    // columns disappear with the fields.
    return d->columns.empty() ? int(d->fields.size()) : int(d->columns.size());
}

QVariant QueryModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || !d->holds(index.row()) || index.column() >= columnCount())
        return QVariant();
    const int row = index.row();
    const int column = index.column();
    const bool checkBox = size_t(column) < d->columns.size() && d->columns[size_t(column)].checkBox;
    switch (role) {
    case Qt::DisplayRole:
        // A check box column gives no text, so the raw value is not drawn beside the box.
        return checkBox ? QVariant() : QVariant(displayText(row, column));
    case Qt::CheckStateRole:
        if (!checkBox)
            return QVariant();
        // The comparison is on displayed text, so a number is matched in its floatToStr form. NULL
        // reads as empty text and is unchecked unless checkedValue is empty too.
        return displayText(row, column) == d->columns[size_t(column)].checkedValue ? Qt::Checked : Qt::Unchecked;
    case Qt::TextAlignmentRole: {
        Qt::Alignment alignment = size_t(column) < d->columns.size() ? d->columns[size_t(column)].alignment : Qt::Alignment();
        if (!alignment) {
            const int field = d->field(column);
            const bool number = field >= 0 && d->query->field(field).dataType() == FieldType::Float;
            alignment = (number ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter;
        }
        return QVariant::fromValue(alignment);
    }
    case ValueRole: {
        const int field = d->field(column);
        return field >= 0 ? d->query->valueAt(row, field) : QVariant();
    }
    case Qt::BackgroundRole:
    case Qt::ForegroundRole:
    case Qt::FontRole:
        return d->style ? d->style(row, column, role) : QVariant();
    default:
        return QVariant();
    }
}

bool QueryModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    // Automatic columns have no Column entry and therefore cannot be toggled.
    if (role != Qt::CheckStateRole || !index.isValid() || !d->holds(index.row()) ||
        size_t(index.column()) >= d->columns.size())
        return false;
    const Column &c = d->columns[size_t(index.column())];
    const int field = d->field(index.column());
    if (!c.checkBox || !c.userCheckable || field < 0)
        return false;
    // Qt::Checked is 2, so a value of 2 stores checkedValue, while 0 and the partial state 1 store
    // uncheckedValue.
    const bool checked = Qt::CheckState(value.toInt()) == Qt::Checked;
    // Called from inside Qt's event handling: a failure is kept, not thrown.
    try {
        TQuery &query = *d->query;
        // The edit applies to the current record, so the query must move to the clicked row first,
        // and it stays there afterwards. No dataChanged is emitted here; that is left to the
        // recordChanged handler.
        query.setRecNo(index.row() + 1);
        query.edit();
        query.field(field).setAsString(checked ? c.checkedValue : c.uncheckedValue);
        query.post();
        return true;
    } catch (...) {
        // Replaces an earlier failure that has not been rethrown yet.
        d->failure = std::current_exception();
        return false;
    }
}

void QueryModel::rethrowFailure()
{
    // The exchange empties the stored failure before throwing, so a second call does nothing.
    if (std::exception_ptr failure = std::exchange(d->failure, nullptr))
        std::rethrow_exception(failure);
}

QVariant QueryModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Vertical) {
        // The indicator of the current record.
        if (role == Qt::DisplayRole)
            return section == currentRow() && d->holds(section) ? QStringLiteral("\u25B8") : QString();
        return QVariant();
    }
    if (section < 0 || section >= columnCount())
        return QVariant();
    const Column c = column(section);
    if (role == Qt::TextAlignmentRole)
        return c.titleAlignment ? QVariant::fromValue(c.titleAlignment) : QVariant();
    if (role != Qt::DisplayRole)
        return QVariant();
    // Tests for null rather than empty, so a title set to an empty string gives a blank header
    // instead of falling back to the field's label.
    if (!c.title.isNull())
        return c.title;
    const int field = d->field(section);
    if (field >= 0)
        return d->query->field(field).displayLabel();
    // Reached when the column has no bound field, for instance while the query is closed.
    return c.fieldName;
}

Qt::ItemFlags QueryModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    // Qt::ItemIsEditable is never set, so views open no text editor; toggling a check box is the
    // one edit offered.
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (size_t(index.column()) < d->columns.size()) {
        const Column &c = d->columns[size_t(index.column())];
        if (c.checkBox && c.userCheckable)
            flags |= Qt::ItemIsUserCheckable;
    }
    return flags;
}

} // namespace db
