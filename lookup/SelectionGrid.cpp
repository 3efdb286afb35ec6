#include "lookup/SelectionGrid.h"

#include "core/errors.h"
#include "db/query.h"
#include "db/querymodel.h"
#include "ui/application.h"

#include <QApplication>
#include <QBrush>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QProxyStyle>
#include <QSortFilterProxyModel>
#include <QStyleOption>

#include <algorithm>

namespace lookup {

namespace {

// The grid's own sorting: by the cells' values, empty ones first, stable.
class SortProxy : public QSortFilterProxyModel
{
public:
    using QSortFilterProxyModel::QSortFilterProxyModel;

protected:
    bool lessThan(const QModelIndex &left, const QModelIndex &right) const override
    {
        const QVariant a = left.data(db::QueryModel::ValueRole);
        const QVariant b = right.data(db::QueryModel::ValueRole);
        if (!a.isValid() || !b.isValid())
            return !a.isValid() && b.isValid();
        return QVariant::compare(a, b) == QPartialOrdering::Less;
    }
};

// Qt's item style with two changes for a cell that shows only a check box:
// the box sits in the middle of the cell (in the application's colours), and
// the whole cell takes the click that toggles it. The focused row shows itself by its colours, so
// the current cell draws no focus frame.
class CheckCellStyle : public QProxyStyle
{
public:
    using QProxyStyle::QProxyStyle;

    QRect subElementRect(SubElement element, const QStyleOption *option, const QWidget *widget) const override
    {
        if (element == SE_ItemViewItemCheckIndicator && onlyCheckBox(option))
            return option->rect;
        return QProxyStyle::subElementRect(element, option, widget);
    }

    void drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                       const QWidget *widget) const override
    {
        if (element == PE_FrameFocusRect && qobject_cast<const QAbstractItemView *>(widget))
            return;
        if (element == PE_IndicatorItemViewItemCheck && onlyCheckBox(option)) {
            QStyleOptionViewItem box(*qstyleoption_cast<const QStyleOptionViewItem *>(option));
            // the size of a check box without a text, a square
            const QStyleOptionButton button;
            const QSize size = sizeFromContents(CT_CheckBox, &button, QSize(), nullptr);
            const int side = std::min({size.width(), size.height(), option->rect.height() - 2});
            const QPoint centre = option->rect.center();
            box.rect = QRect(centre.x() - side / 2, centre.y() - side / 2, side, side);
            // a check box in the colours of a check box, not of the form around the grid
            box.palette = QApplication::palette();
            QProxyStyle::drawPrimitive(element, &box, painter, widget);
            return;
        }
        QProxyStyle::drawPrimitive(element, option, painter, widget);
    }

private:
    static bool onlyCheckBox(const QStyleOption *option)
    {
        const auto *item = qstyleoption_cast<const QStyleOptionViewItem *>(option);
        return item && (item->features & QStyleOptionViewItem::HasCheckIndicator) &&
               !(item->features & (QStyleOptionViewItem::HasDisplay | QStyleOptionViewItem::HasDecoration));
    }
};

db::QueryModel::Column modelColumn(const SelectionGrid::Column &c)
{
    db::QueryModel::Column column;
    column.fieldIndex = c.fieldIndex;
    column.title = c.caption;
    column.titleAlignment = c.headerAlignment;
    column.checkBox = c.checkBox;
    column.userCheckable = c.checkBox && c.editable;
    column.checkedValue = c.checkedValue;
    column.uncheckedValue = c.uncheckedValue;
    return column;
}

} // namespace

SelectionGrid::SelectionGrid(QWidget *parent)
    : QTableView(parent)
    , ui::Control(this)
    , m_model(new db::QueryModel(this))
    , m_view(new SortProxy(this))
{
    auto *style = new CheckCellStyle();
    style->setParent(this);
    setStyle(style);
    m_view->setDynamicSortFilter(false);
    m_view->setSourceModel(m_model);
    setModel(m_view);
    m_model->setCellStyle([this](int record, int column, int role) { return cellStyle(record, column, role); });
    connect(m_view, &QAbstractItemModel::modelReset, this, &SelectionGrid::dataSetChanged);
    connect(m_model, &db::QueryModel::currentRowChanged, this, &SelectionGrid::recordMoved);
    // The focused row shows itself through the colours the handler chooses.
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setTabKeyNavigation(false);
    setWordWrap(false);
    verticalHeader()->setVisible(false);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    horizontalHeader()->setSectionsClickable(true);
    horizontalHeader()->setHighlightSections(false);
    connect(horizontalHeader(), &QHeaderView::sectionClicked, this, &SelectionGrid::headerClicked);
}

SelectionGrid::~SelectionGrid()
{
    // The model outlives this part of the grid for a moment: no more colours from it.
    const QSignalBlocker blocker(m_model);
    m_model->setCellStyle({});
}

void SelectionGrid::setDataSet(db::TQuery *query)
{
    m_model->setQuery(query);
}

db::TQuery *SelectionGrid::dataSet() const
{
    return m_model->query();
}

int SelectionGrid::addColumn(const Column &column)
{
    m_columns.push_back(column);
    std::vector<db::QueryModel::Column> columns;
    for (const Column &c : m_columns)
        columns.push_back(modelColumn(c));
    m_model->setColumns(std::move(columns));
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
    columnChanged(index);
    if (m_sortColumn == index)
        m_view->invalidate();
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
    columnChanged(index);
}

QString SelectionGrid::columnCaption(int index) const
{
    column(index);
    return m_model->headerData(index, Qt::Horizontal).toString();
}

QString SelectionGrid::displayText(int record, int index) const
{
    column(index);
    return m_model->displayText(record, index);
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
    return m_view->rowCount();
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
    setCurrentIndex(m_view->index(viewRow, column));
}

int SelectionGrid::recordOfRow(int viewRow) const
{
    if (viewRow < 0 || viewRow >= rowCount())
        return -1;
    return m_view->mapToSource(m_view->index(viewRow, 0)).row();
}

int SelectionGrid::rowOfRecord(int record) const
{
    if (record < 0 || record >= m_model->rowCount())
        return -1;
    return m_view->mapFromSource(m_model->index(record, 0)).row();
}

void SelectionGrid::sortByGridColumn(int index, Qt::SortOrder order)
{
    m_sortColumn = index;
    m_sortOrder = order;
    const int record = m_model->currentRow();
    // without a column the view shows the query's order, whatever the order asked
    m_view->sort(index, index >= 0 ? order : Qt::AscendingOrder);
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
    QPointer<SelectionGrid> self(this);
    if (indexAt(event->position().toPoint()).isValid() && OnDblClick)
        ui::guard(this, [this] { OnDblClick(this); });
    // Qt's own handling too, so that the release that ends the double-click
    // does not toggle a check box once more.
    if (self)
        QTableView::mouseDoubleClickEvent(event);
}

void SelectionGrid::paintEvent(QPaintEvent *event)
{
    m_painting = true;
    m_lastCellValid = false;
    QTableView::paintEvent(event);
    m_painting = false;
}

void SelectionGrid::resizeEvent(QResizeEvent *event)
{
    QTableView::resizeEvent(event);
    if (m_autoWidth)
        applyWidths();
}

bool SelectionGrid::edit(const QModelIndex &index, EditTrigger trigger, QEvent *event)
{
    const bool edited = QTableView::edit(index, trigger, event);
    ui::guard(this, [this] { m_model->rethrowFailure(); });
    return edited;
}

void SelectionGrid::dataSetChanged()
{
    applyColumns();
    recordMoved(m_model->currentRow());
}

void SelectionGrid::recordMoved(int record)
{
    if (m_syncing || record < 0)
        return;
    const int row = rowOfRecord(record);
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
    header->setSectionResizeMode(QHeaderView::Interactive);
    if (!m_autoWidth)
        return;
    int total = 0;
    for (const Column &c : m_columns)
        total += c.visible ? c.width : 0;
    const int available = viewport()->width();
    for (int i = 0; i < columnCount(); ++i) {
        const Column &c = m_columns.at(size_t(i));
        if (c.visible && total > 0)
            setColumnWidth(i, std::max(c.minWidth, c.width * available / total));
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
        // the colours of the focused row move with it
        viewport()->update();
        if (!m_syncing && current.isValid()) {
            m_syncing = true;
            m_model->setCurrentRow(recordOfRow(current.row()));
            m_syncing = false;
        }
        Q_EMIT focusedRowChanged(current.row());
    }
}

void SelectionGrid::toggleCheckBox(int viewRow, int index)
{
    const int record = recordOfRow(viewRow);
    if (record < 0 || column(index).fieldIndex < 0)
        return;
    setFocusedRow(viewRow);
    const QModelIndex cell = m_view->index(viewRow, index);
    const bool checked = cell.data(Qt::CheckStateRole).toInt() == Qt::Checked;
    m_view->setData(cell, checked ? Qt::Unchecked : Qt::Checked, Qt::CheckStateRole);
    m_model->rethrowFailure();
}

void SelectionGrid::columnChanged(int index)
{
    m_model->setColumn(index, modelColumn(m_columns.at(size_t(index))));
}

QVariant SelectionGrid::cellStyle(int record, int column, int role) const
{
    if (role != Qt::BackgroundRole && role != Qt::ForegroundRole)
        return QVariant();
    // One handler call per cell painted: the delegate asks for each role.
    if (!m_painting || !m_lastCellValid || m_lastCell.record != record || m_lastCell.column != column) {
        CellDraw cell;
        cell.viewRow = rowOfRecord(record);
        cell.column = column;
        cell.record = record;
        cell.selected = cell.viewRow >= 0 && cell.viewRow == focusedRow();
        const QPalette::ColorGroup group = isActiveWindow() ? QPalette::Active : QPalette::Inactive;
        cell.textColor = palette().color(group, cell.selected ? QPalette::HighlightedText : QPalette::Text);
        cell.background = palette().color(group, cell.selected ? QPalette::Highlight : QPalette::Base);
        if (OnCustomDrawCell) {
            // A failing colour choice keeps the default colours: painting shows no messages.
            try {
                OnCustomDrawCell(cell);
            } catch (...) {
            }
        }
        m_lastCell = cell;
        m_lastCellValid = true;
    }
    if (role == Qt::BackgroundRole)
        return QBrush(m_lastCell.background);
    // A check box keeps the style's own colours.
    if (size_t(column) < m_columns.size() && m_columns[size_t(column)].checkBox)
        return QVariant();
    return QBrush(m_lastCell.textColor);
}

} // namespace lookup
