#include "ui/datagrid.h"

#include "db/query.h"
#include "db/querymodel.h"
#include "ui/application.h"
#include "ui/style.h"

#include <QHeaderView>
#include <QMouseEvent>

namespace ui {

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
    , m_model(new db::QueryModel(this))
{
    setModel(m_model);
    connect(m_model, &QAbstractItemModel::modelReset, this, &DataGrid::modelWasReset);
    connect(m_model, &db::QueryModel::currentRowChanged, this, &DataGrid::queryScrolled);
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

DataGrid::~DataGrid() = default;

db::TQuery *DataGrid::query() const
{
    return m_model->query();
}

void DataGrid::setQuery(db::TQuery *query)
{
    m_model->setQuery(query);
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
    const int row = m_model->currentRow();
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
    m_resetting = true;
    m_model->setColumns(columnSpecs());
    m_resetting = false;
    applyColumns();
    m_selected = qBound(0, selected, qMax(0, columnCount() - 1));
    queryScrolled();
}

std::vector<db::QueryModel::Column> DataGrid::columnSpecs() const
{
    std::vector<db::QueryModel::Column> columns;
    columns.reserve(m_columns.size());
    for (const auto &c : m_columns) {
        db::QueryModel::Column column;
        column.fieldName = c->fieldName();
        column.title = c->m_title.isEmpty() ? QString() : c->m_title;
        column.alignment = c->alignment();
        columns.push_back(column);
    }
    return columns;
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

void DataGrid::modelWasReset()
{
    if (m_resetting)
        return;
    // The query opened or closed. Closed, the columns stay without rows.
    db::TQuery *query = this->query();
    if (!query || !query->active())
        return;
    if (!m_ownColumns) {
        buildDefaultColumns();
        if (!m_model->hasColumns() || columnSpecs() != m_model->columns()) {
            columnsChanged();
            return;
        }
    }
    const int selected = m_selected;
    applyColumns();
    m_selected = qBound(0, selected, qMax(0, columnCount() - 1));
    queryScrolled();
}

void DataGrid::queryScrolled()
{
    const int row = m_model->currentRow();
    if (row < 0 || m_model->rowCount() == 0)
        return;
    m_syncing = true;
    setCurrentIndex(m_model->index(row, qBound(0, m_selected, columnCount() - 1)));
    m_syncing = false;
}

void DataGrid::buildDefaultColumns()
{
    m_columns.clear();
    db::TQuery *query = this->query();
    if (!query || !query->active())
        return;
    for (int i = 0; i < query->fieldCount(); ++i) {
        db::TField &field = query->field(i);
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
    if (m_syncing || m_model->currentRow() < 0)
        return;
    if (current.row() != previous.row()) {
        m_syncing = true;
        guard(this, [&] { m_model->setCurrentRow(current.row()); });
        m_syncing = false;
    }
}

} // namespace ui
