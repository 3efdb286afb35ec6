#include "ui/datagrid.h"

#include "core/convert.h"
#include "core/datetime.h"
#include "ui/application.h"
#include "ui/style.h"

#include <QAbstractTableModel>
#include <QDateTime>
#include <QHeaderView>
#include <QMouseEvent>

namespace ui {

// The rows of the grid's query, in the grid's columns.
class QueryTableModel : public QAbstractTableModel
{
public:
    explicit QueryTableModel(DataGrid *grid)
        : QAbstractTableModel(grid)
        , m_grid(grid)
    {
    }

    void reset()
    {
        beginResetModel();
        m_fieldIndex.clear();
        if (db::TQuery *query = m_grid->query(); query && query->active()) {
            for (int i = 0; i < m_grid->columnCount(); ++i) {
                db::TField *field = query->findField(m_grid->column(i)->fieldName());
                m_fieldIndex.push_back(field ? field->index() : -1);
            }
        }
        endResetModel();
    }

    void currentRowChanged(int oldRow, int newRow)
    {
        if (oldRow >= 0 && oldRow < rowCount())
            Q_EMIT headerDataChanged(Qt::Vertical, oldRow, oldRow);
        if (newRow >= 0 && newRow < rowCount())
            Q_EMIT headerDataChanged(Qt::Vertical, newRow, newRow);
    }

    void rowChanged(int row)
    {
        if (row >= 0 && row < rowCount())
            Q_EMIT dataChanged(index(row, 0), index(row, columnCount() - 1));
    }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override
    {
        if (parent.isValid())
            return 0;
        db::TQuery *query = m_grid->query();
        return query && query->active() && !m_fieldIndex.empty() ? query->recordCount() : 0;
    }

    int columnCount(const QModelIndex &parent = QModelIndex()) const override
    {
        return parent.isValid() ? 0 : m_grid->columnCount();
    }

    QVariant data(const QModelIndex &index, int role) const override
    {
        if (!index.isValid() || size_t(index.column()) >= m_fieldIndex.size())
            return QVariant();
        const int field = m_fieldIndex[size_t(index.column())];
        if (role == Qt::TextAlignmentRole)
            return QVariant::fromValue(m_grid->column(index.column())->alignment());
        if (role != Qt::DisplayRole || field < 0)
            return QVariant();
        return displayText(m_grid->query()->valueAt(index.row(), field));
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation == Qt::Horizontal) {
            if (role == Qt::DisplayRole && section < m_grid->columnCount())
                return m_grid->column(section)->title();
            return QVariant();
        }
        if (role == Qt::DisplayRole) {
            db::TQuery *query = m_grid->query();
            return query && query->recNo() == section + 1 ? QStringLiteral("\u25B8") : QString();
        }
        return QVariant();
    }

    Qt::ItemFlags flags(const QModelIndex &index) const override
    {
        return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
    }

    static QString displayText(const QVariant &value)
    {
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

private:
    DataGrid *m_grid;
    std::vector<int> m_fieldIndex;
};

// --- GridColumn -------------------------------------------------------------

GridColumn::GridColumn(DataGrid *grid, const QString &fieldName)
    : m_grid(grid)
    , m_fieldName(fieldName)
{
}

void GridColumn::setFieldName(const QString &name)
{
    m_fieldName = name;
    m_grid->columnsChanged();
}

QString GridColumn::title() const
{
    if (!m_title.isEmpty())
        return m_title;
    if (db::TField *f = field())
        return f->displayLabel();
    return m_fieldName;
}

void GridColumn::setTitle(const QString &title)
{
    m_title = title;
    m_grid->columnsChanged();
}

void GridColumn::setWidth(int width)
{
    m_width = width;
    m_grid->applyColumns();
}

void GridColumn::setVisible(bool visible)
{
    m_visible = visible;
    m_grid->applyColumns();
}

void GridColumn::setAlignment(Qt::Alignment alignment)
{
    m_alignment = alignment;
    m_grid->columnsChanged();
}

int GridColumn::index() const
{
    for (int i = 0; i < m_grid->columnCount(); ++i) {
        if (m_grid->column(i) == this)
            return i;
    }
    return -1;
}

db::TField *GridColumn::field() const
{
    db::TQuery *query = m_grid->query();
    if (!query || !query->active())
        return nullptr;
    return query->findField(m_fieldName);
}

// --- DataGrid ---------------------------------------------------------------

DataGrid::DataGrid(QWidget *parent)
    : QTableView(parent)
    , Control(this)
    , m_model(new QueryTableModel(this))
{
    setModel(m_model);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setTabKeyNavigation(false);
    setWordWrap(false);
    verticalHeader()->setDefaultSectionSize(17);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setFixedWidth(12);
    verticalHeader()->setDefaultAlignment(Qt::AlignCenter);
    horizontalHeader()->setSectionsClickable(true);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    horizontalHeader()->setMinimumSectionSize(10);
    horizontalHeader()->setStretchLastSection(false);
    connect(horizontalHeader(), &QHeaderView::sectionClicked, this, &DataGrid::titleClicked);
    connect(horizontalHeader(), &QHeaderView::sectionResized, this,
            [this](int section, int, int size) {
                if (section < columnCount() && !isColumnHidden(section))
                    m_columns[size_t(section)]->m_width = size;
            });
    connect(this, &QAbstractItemView::clicked, this, [this] { fire(OnCellClick, this); });
}

DataGrid::~DataGrid()
{
    if (m_query)
        disconnect(m_query, nullptr, this, nullptr);
}

void DataGrid::setQuery(db::TQuery *query)
{
    if (m_query == query)
        return;
    if (m_query)
        disconnect(m_query, nullptr, this, nullptr);
    m_query = query;
    if (query) {
        connect(query, &db::TQuery::opened, this, &DataGrid::queryOpened);
        connect(query, &db::TQuery::closed, this, &DataGrid::queryClosed);
        connect(query, &db::TQuery::scrolled, this, &DataGrid::queryScrolled);
        connect(query, &db::TQuery::recordChanged, this, [this] {
            if (m_query)
                m_model->rowChanged(m_query->recNo() - 1);
        });
    }
    if (query && query->active())
        queryOpened();
    else
        queryClosed();
}

GridColumn *DataGrid::addColumn(const QString &fieldName, const QString &title, int width)
{
    if (!m_ownColumns) {
        m_columns.clear();
        m_ownColumns = true;
    }
    auto column = std::make_unique<GridColumn>(this, fieldName);
    column->m_title = title;
    column->m_width = width;
    m_columns.push_back(std::move(column));
    columnsChanged();
    return m_columns.back().get();
}

void DataGrid::clearColumns()
{
    m_columns.clear();
    m_ownColumns = false;
    if (m_query && m_query->active())
        buildDefaultColumns();
    columnsChanged();
}

GridColumn *DataGrid::column(int index) const
{
    if (index < 0 || index >= columnCount())
        return nullptr;
    return m_columns[size_t(index)].get();
}

GridColumn *DataGrid::columnByField(const QString &fieldName) const
{
    for (const auto &column : m_columns) {
        if (column->fieldName().compare(fieldName, Qt::CaseInsensitive) == 0)
            return column.get();
    }
    return nullptr;
}

int DataGrid::selectedIndex() const
{
    const QModelIndex current = currentIndex();
    return current.isValid() ? current.column() : m_selected;
}

void DataGrid::setSelectedIndex(int index)
{
    if (index < 0 || index >= columnCount())
        return;
    m_selected = index;
    const int row = m_query && m_query->active() ? m_query->recNo() - 1 : -1;
    if (row >= 0 && row < m_model->rowCount()) {
        m_syncing = true;
        setCurrentIndex(m_model->index(row, index));
        m_syncing = false;
    }
}

void DataGrid::setReadOnly(bool on)
{
    m_readOnly = on;
}

void DataGrid::setTitleBold(bool on)
{
    QFont font = horizontalHeader()->font();
    font.setBold(on);
    horizontalHeader()->setFont(font);
}

void DataGrid::columnsChanged()
{
    const int selected = m_selected;
    m_model->reset();
    applyColumns();
    m_selected = qBound(0, selected, qMax(0, columnCount() - 1));
    queryScrolled();
}

void DataGrid::applyColumns()
{
    const QFontMetrics metrics(font());
    for (int i = 0; i < columnCount(); ++i) {
        GridColumn *c = column(i);
        setColumnHidden(i, !c->visible());
        if (!c->visible())
            continue;
        int width = c->width();
        if (width < 0) {
            width = metrics.horizontalAdvance(c->title()) + 12;
            const int rows = qMin(m_model->rowCount(), 50);
            for (int row = 0; row < rows; ++row)
                width = qMax(width, metrics.horizontalAdvance(
                                        m_model->data(m_model->index(row, i), Qt::DisplayRole).toString()) +
                                        8);
            width = qBound(40, width, 250);
        }
        QSignalBlocker blocker(horizontalHeader());
        setColumnWidth(i, width);
    }
}

void DataGrid::queryOpened()
{
    if (!m_ownColumns)
        buildDefaultColumns();
    columnsChanged();
}

void DataGrid::queryClosed()
{
    m_model->reset();
}

void DataGrid::queryScrolled()
{
    if (!m_query || !m_query->active() || m_model->rowCount() == 0)
        return;
    const int oldRow = currentIndex().isValid() ? currentIndex().row() : -1;
    const int row = m_query->recNo() - 1;
    m_syncing = true;
    setCurrentIndex(m_model->index(row, qBound(0, m_selected, columnCount() - 1)));
    m_syncing = false;
    m_model->currentRowChanged(oldRow, row);
}

void DataGrid::buildDefaultColumns()
{
    m_columns.clear();
    if (!m_query || !m_query->active())
        return;
    for (int i = 0; i < m_query->fieldCount(); ++i) {
        db::TField &field = m_query->field(i);
        auto column = std::make_unique<GridColumn>(this, field.fieldName());
        if (field.dataType() == db::FieldType::Float)
            column->m_alignment = Qt::AlignRight | Qt::AlignVCenter;
        m_columns.push_back(std::move(column));
    }
}

void DataGrid::titleClicked(int section)
{
    GridColumn *clicked = column(section);
    if (clicked && OnTitleClick)
        guard(this, [&] { OnTitleClick(clicked); });
}

void DataGrid::mouseDoubleClickEvent(QMouseEvent *event)
{
    QTableView::mouseDoubleClickEvent(event);
    fire(OnDblClick, this);
}

void DataGrid::currentChanged(const QModelIndex &current, const QModelIndex &previous)
{
    QTableView::currentChanged(current, previous);
    if (!current.isValid())
        return;
    m_selected = current.column();
    if (m_syncing || !m_query || !m_query->active())
        return;
    if (current.row() != previous.row()) {
        const int oldRow = previous.isValid() ? previous.row() : -1;
        m_syncing = true;
        guard(this, [&] { m_query->setRecNo(current.row() + 1); });
        m_syncing = false;
        m_model->currentRowChanged(oldRow, current.row());
    }
}

} // namespace ui
