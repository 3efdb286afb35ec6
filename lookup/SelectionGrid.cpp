#include "lookup/SelectionGrid.h"

#include "core/convert.h"
#include "core/errors.h"
#include "db/query.h"
#include "ui/application.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyledItemDelegate>

#include <algorithm>

namespace lookup {

class SelectionGridModel : public QAbstractTableModel
{
public:
    explicit SelectionGridModel(SelectionGrid &grid)
        : QAbstractTableModel(&grid)
        , m_grid(grid)
    {
    }

    int rowCount(const QModelIndex &parent = {}) const override
    {
        return parent.isValid() ? 0 : int(m_grid.m_order.size());
    }

    int columnCount(const QModelIndex &parent = {}) const override
    {
        return parent.isValid() ? 0 : int(m_grid.m_columns.size());
    }

    QVariant data(const QModelIndex &index, int role) const override
    {
        if (!index.isValid())
            return {};
        const int record = m_grid.recordOfRow(index.row());
        const SelectionGrid::Column &column = m_grid.m_columns.at(size_t(index.column()));
        if (column.checkBox) {
            if (role == Qt::CheckStateRole)
                return m_grid.displayText(record, index.column()) == column.checkedValue ? Qt::Checked
                                                                                         : Qt::Unchecked;
            return {};
        }
        if (role == Qt::DisplayRole)
            return m_grid.displayText(record, index.column());
        return {};
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation != Qt::Horizontal || section < 0 || section >= columnCount())
            return QAbstractTableModel::headerData(section, orientation, role);
        if (role == Qt::DisplayRole)
            return m_grid.columnCaption(section);
        if (role == Qt::TextAlignmentRole)
            return QVariant::fromValue(m_grid.m_columns.at(size_t(section)).headerAlignment);
        return {};
    }

    Qt::ItemFlags flags(const QModelIndex &index) const override
    {
        return QAbstractTableModel::flags(index) & ~Qt::ItemIsEditable;
    }

    void reset()
    {
        beginResetModel();
        endResetModel();
    }

    void rowsChanged()
    {
        if (rowCount() > 0)
            Q_EMIT dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
    }

    void headersChanged() { Q_EMIT headerDataChanged(Qt::Horizontal, 0, columnCount() - 1); }

private:
    SelectionGrid &m_grid;
};

// Draws a cell with the colours the grid's handler chose.
class SelectionGridDelegate : public QStyledItemDelegate
{
public:
    explicit SelectionGridDelegate(SelectionGrid &grid)
        : QStyledItemDelegate(&grid)
        , m_grid(grid)
    {
    }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        SelectionGrid::CellDraw cell;
        cell.viewRow = index.row();
        cell.column = index.column();
        cell.record = m_grid.recordOfRow(index.row());
        cell.selected = index.row() == m_grid.focusedRow();
        cell.textColor = cell.selected ? option.palette.highlightedText().color() : option.palette.text().color();
        cell.background = cell.selected ? option.palette.highlight().color() : option.palette.base().color();
        if (m_grid.OnCustomDrawCell) {
            // A failing colour choice keeps the default colours: painting shows no messages.
            try {
                m_grid.OnCustomDrawCell(cell);
            } catch (...) {
            }
        }

        painter->save();
        painter->fillRect(option.rect, cell.background);
        const SelectionGrid::Column &column = m_grid.column(index.column());
        if (column.checkBox) {
            QStyleOptionButton box;
            box.state = QStyle::State_Enabled | (index.data(Qt::CheckStateRole).toInt() == Qt::Checked ? QStyle::State_On : QStyle::State_Off);
            const QSize size = QApplication::style()->sizeFromContents(QStyle::CT_CheckBox, &box, QSize(), nullptr);
            const int side = std::min({size.width(), size.height(), option.rect.height() - 2});
            box.rect = QRect(option.rect.center().x() - side / 2, option.rect.center().y() - side / 2, side, side);
            QApplication::style()->drawPrimitive(QStyle::PE_IndicatorCheckBox, &box, painter, nullptr);
        } else {
            painter->setPen(cell.textColor);
            painter->setFont(option.font);
            const QRect text = option.rect.adjusted(3, 0, -3, 0);
            painter->drawText(text, Qt::AlignVCenter | m_grid.cellAlignment(index.column()),
                              option.fontMetrics.elidedText(index.data().toString(), Qt::ElideRight, text.width()));
        }
        painter->restore();
    }

private:
    SelectionGrid &m_grid;
};

SelectionGrid::SelectionGrid(QWidget *parent)
    : QTableView(parent)
    , ui::Control(this)
    , m_model(new SelectionGridModel(*this))
{
    setModel(m_model);
    setItemDelegate(new SelectionGridDelegate(*this));
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setTabKeyNavigation(false);
    verticalHeader()->setVisible(false);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    horizontalHeader()->setSectionsClickable(true);
    horizontalHeader()->setHighlightSections(false);
    connect(horizontalHeader(), &QHeaderView::sectionClicked, this, &SelectionGrid::headerClicked);
}

SelectionGrid::~SelectionGrid()
{
    for (const auto &connection : std::as_const(m_connections))
        disconnect(connection);
}

void SelectionGrid::setDataSet(db::TQuery *query)
{
    for (const auto &connection : std::as_const(m_connections))
        disconnect(connection);
    m_connections.clear();
    m_query = query;
    if (query) {
        m_connections << connect(query, &db::TQuery::opened, this, &SelectionGrid::dataSetChanged)
                      << connect(query, &db::TQuery::closed, this, &SelectionGrid::dataSetChanged)
                      << connect(query, &db::TQuery::scrolled, this, &SelectionGrid::recordMoved)
                      << connect(query, &db::TQuery::recordChanged, this, [this] { m_model->rowsChanged(); });
    }
    dataSetChanged();
}

db::TQuery *SelectionGrid::dataSet() const
{
    return m_query;
}

int SelectionGrid::addColumn(const Column &column)
{
    m_columns.push_back(column);
    m_model->reset();
    applyColumns();
    return int(m_columns.size()) - 1;
}

int SelectionGrid::columnCount() const
{
    return int(m_columns.size());
}

const SelectionGrid::Column &SelectionGrid::column(int index) const
{
    if (index < 0 || index >= columnCount())
        throw core::Exception(QStringLiteral("Índice de coluna fora dos limites (%1)").arg(index));
    return m_columns.at(size_t(index));
}

int SelectionGrid::columnByName(const QString &name) const
{
    for (int i = 0; i < columnCount(); ++i) {
        if (m_columns.at(size_t(i)).name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

void SelectionGrid::bindColumn(int index, int fieldIndex)
{
    column(index); // range check
    m_columns.at(size_t(index)).fieldIndex = fieldIndex;
    m_model->rowsChanged();
    m_model->headersChanged();
    if (m_sortColumn == index)
        rebuildOrder();
}

void SelectionGrid::setColumnVisible(int index, bool visible)
{
    column(index);
    m_columns.at(size_t(index)).visible = visible;
    setColumnHidden(index, !visible);
    applyWidths();
}

bool SelectionGrid::isColumnVisible(int index) const
{
    return column(index).visible;
}

void SelectionGrid::setColumnCaption(int index, const QString &caption)
{
    column(index);
    m_columns.at(size_t(index)).caption = caption;
    m_model->headersChanged();
}

QString SelectionGrid::columnCaption(int index) const
{
    const Column &c = column(index);
    if (!c.caption.isNull() || c.fieldIndex < 0 || !m_query || !m_query->active() || c.fieldIndex >= m_query->fieldCount())
        return c.caption;
    return m_query->field(c.fieldIndex).displayLabel();
}

QString SelectionGrid::displayText(int record, int index) const
{
    const Column &c = column(index);
    if (c.fieldIndex < 0 || !m_query || !m_query->active() || c.fieldIndex >= m_query->fieldCount() || record < 0 || record >= m_query->recordCount())
        return {};
    // The text the field shows, for any row without moving the cursor.
    const QVariant value = m_query->valueAt(record, c.fieldIndex);
    if (!value.isValid())
        return {};
    switch (m_query->field(c.fieldIndex).dataType()) {
    case db::FieldType::Float:
        return core::floatToStr(value.toDouble());
    case db::FieldType::DateTime:
        return core::dateTimeToStr(core::fromQDateTime(value.toDateTime()));
    default:
        return value.toString();
    }
}

Qt::Alignment SelectionGrid::cellAlignment(int index) const
{
    const Column &c = column(index);
    if (c.fieldIndex >= 0 && m_query && m_query->active() && c.fieldIndex < m_query->fieldCount() && m_query->field(c.fieldIndex).dataType() == db::FieldType::Float)
        return Qt::AlignRight;
    return Qt::AlignLeft;
}

void SelectionGrid::setAutoWidth(bool on)
{
    m_autoWidth = on;
    applyWidths();
}

void SelectionGrid::fitColumnsToContent()
{
    for (int i = 0; i < columnCount(); ++i) {
        if (!m_columns.at(size_t(i)).visible)
            continue;
        resizeColumnToContents(i);
        setColumnWidth(i, std::max(columnWidth(i), m_columns.at(size_t(i)).minWidth));
    }
}

int SelectionGrid::rowCount() const
{
    return int(m_order.size());
}

int SelectionGrid::focusedRow() const
{
    return currentIndex().isValid() ? currentIndex().row() : -1;
}

void SelectionGrid::setFocusedRow(int viewRow)
{
    if (viewRow < 0 || viewRow >= rowCount())
        return;
    int column = currentIndex().isValid() ? currentIndex().column() : 0;
    while (column < columnCount() - 1 && isColumnHidden(column))
        ++column;
    setCurrentIndex(m_model->index(viewRow, column));
}

int SelectionGrid::recordOfRow(int viewRow) const
{
    return viewRow >= 0 && viewRow < rowCount() ? m_order.at(size_t(viewRow)) : -1;
}

int SelectionGrid::rowOfRecord(int record) const
{
    const auto it = std::find(m_order.begin(), m_order.end(), record);
    return it == m_order.end() ? -1 : int(it - m_order.begin());
}

void SelectionGrid::sortByGridColumn(int index, Qt::SortOrder order)
{
    m_sortColumn = index;
    m_sortOrder = order;
    const int record = m_query && m_query->active() ? m_query->recNo() - 1 : -1;
    rebuildOrder();
    m_model->reset();
    horizontalHeader()->setSortIndicatorShown(index >= 0);
    if (index >= 0)
        horizontalHeader()->setSortIndicator(index, order);
    setFocusedRow(rowOfRecord(record));
}

void SelectionGrid::toggleFocusedCheckBox()
{
    for (int i = 0; i < columnCount(); ++i) {
        const Column &c = m_columns.at(size_t(i));
        if (c.checkBox && c.editable && c.visible) {
            toggleCheckBox(focusedRow(), i);
            return;
        }
    }
}

void SelectionGrid::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Space && event->modifiers() == Qt::NoModifier) {
        ui::guard(this, [this] { toggleFocusedCheckBox(); });
        event->accept();
        return;
    }
    QTableView::keyPressEvent(event);
}

void SelectionGrid::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (indexAt(event->position().toPoint()).isValid() && OnDblClick) {
        event->accept();
        ui::guard(this, [this] { OnDblClick(this); });
        return;
    }
    QTableView::mouseDoubleClickEvent(event);
}

void SelectionGrid::mousePressEvent(QMouseEvent *event)
{
    QTableView::mousePressEvent(event);
    const QModelIndex index = indexAt(event->position().toPoint());
    if (event->button() == Qt::LeftButton && index.isValid()) {
        const Column &c = m_columns.at(size_t(index.column()));
        if (c.checkBox && c.editable)
            ui::guard(this, [&] { toggleCheckBox(index.row(), index.column()); });
    }
}

void SelectionGrid::resizeEvent(QResizeEvent *event)
{
    QTableView::resizeEvent(event);
    if (m_autoWidth)
        applyWidths();
}

void SelectionGrid::dataSetChanged()
{
    rebuildOrder();
    m_model->reset();
    applyColumns();
    if (m_query && m_query->active() && !m_query->isEmpty())
        recordMoved();
}

void SelectionGrid::recordMoved()
{
    if (m_syncing || !m_query || !m_query->active())
        return;
    const int row = rowOfRecord(m_query->recNo() - 1);
    if (row >= 0 && row != focusedRow()) {
        m_syncing = true;
        setFocusedRow(row);
        m_syncing = false;
    }
}

void SelectionGrid::applyColumns()
{
    for (int i = 0; i < columnCount(); ++i)
        setColumnHidden(i, !m_columns.at(size_t(i)).visible);
    applyWidths();
}

void SelectionGrid::applyWidths()
{
    QHeaderView *header = horizontalHeader();
    header->setMinimumSectionSize(10);
    if (m_autoWidth) {
        header->setSectionResizeMode(QHeaderView::Interactive);
        int total = 0;
        for (const Column &c : m_columns)
            total += c.visible ? c.width : 0;
        const int available = viewport()->width();
        for (int i = 0; i < columnCount(); ++i) {
            const Column &c = m_columns.at(size_t(i));
            if (c.visible && total > 0)
                setColumnWidth(i, std::max(c.minWidth, c.width * available / total));
        }
    } else {
        header->setSectionResizeMode(QHeaderView::Interactive);
    }
}

void SelectionGrid::headerClicked(int section)
{
    const Qt::SortOrder order = section == m_sortColumn && m_sortOrder == Qt::AscendingOrder
                                    ? Qt::DescendingOrder
                                    : Qt::AscendingOrder;
    sortByGridColumn(section, order);
}

void SelectionGrid::currentChanged(const QModelIndex &current, const QModelIndex &previous)
{
    QTableView::currentChanged(current, previous);
    if (current.row() != previous.row()) {
        viewport()->update();
        if (!m_syncing && m_query && m_query->active() && current.isValid()) {
            m_syncing = true;
            m_query->setRecNo(recordOfRow(current.row()) + 1);
            m_syncing = false;
        }
        Q_EMIT focusedRowChanged(current.row());
    }
}

void SelectionGrid::toggleCheckBox(int viewRow, int index)
{
    const int record = recordOfRow(viewRow);
    if (record < 0 || !m_query || !m_query->active())
        return;
    const Column &c = column(index);
    if (c.fieldIndex < 0)
        return;
    setFocusedRow(viewRow);
    m_query->setRecNo(record + 1);
    db::TField &field = m_query->field(c.fieldIndex);
    const QString next = field.displayText() == c.checkedValue ? c.uncheckedValue : c.checkedValue;
    m_query->edit();
    field.setAsString(next);
    m_query->post();
    m_model->rowsChanged();
}

void SelectionGrid::rebuildOrder()
{
    m_order.clear();
    if (!m_query || !m_query->active())
        return;
    const int count = m_query->recordCount();
    for (int i = 0; i < count; ++i)
        m_order.push_back(i);
    if (m_sortColumn < 0 || m_sortColumn >= columnCount())
        return;
    const int field = m_columns.at(size_t(m_sortColumn)).fieldIndex;
    if (field < 0 || field >= m_query->fieldCount())
        return;
    const db::TQuery &query = *m_query;
    const bool descending = m_sortOrder == Qt::DescendingOrder;
    std::stable_sort(m_order.begin(), m_order.end(), [&](int a, int b) {
        const QVariant va = query.valueAt(descending ? b : a, field);
        const QVariant vb = query.valueAt(descending ? a : b, field);
        if (!va.isValid() || !vb.isValid())
            return !va.isValid() && vb.isValid();
        return QVariant::compare(va, vb) == QPartialOrdering::Less;
    });
}

} // namespace lookup
