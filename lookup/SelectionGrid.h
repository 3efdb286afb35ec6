#pragma once

// A data grid over a query for pick lists with ticks: a fixed set of columns
// bound to fields by position, hidden columns, a check-box column whose
// toggles are posted to the query's local copy, cell colours chosen by a
// handler, and its own sorting by a click on a header, which changes the
// order of the view and never the query. The focused row moves in view order.
//
// The rows come from the query's table model (db::QueryModel) through a
// sorting proxy; the check boxes and the handler's colours reach Qt's
// standard item delegate as the model's check-state and colour roles.

#include "ui/control.h"

#include <QColor>
#include <QString>
#include <QTableView>

#include <functional>
#include <vector>

class QSortFilterProxyModel;

namespace db {
class QueryModel;
class TQuery;
} // namespace db

namespace lookup {

class SelectionGrid : public QTableView, public ui::Control
{
    Q_OBJECT
public:
    struct Column
    {
        QString name;
        QString caption;
        int fieldIndex = -1; // -1: shows no field
        bool visible = true;
        bool editable = false;
        bool checkBox = false; // check-box editor: checkedValue / uncheckedValue
        QString checkedValue = QStringLiteral("1");
        QString uncheckedValue = QStringLiteral("0");
        int width = 80;
        int minWidth = 20;
        Qt::Alignment headerAlignment = Qt::AlignCenter;
    };

    // What a cell-colour handler receives and may change.
    struct CellDraw
    {
        int viewRow = 0;
        int column = 0;
        int record = 0; // 0-based row of the query
        bool selected = false;
        QColor textColor;
        QColor background;
    };

    explicit SelectionGrid(QWidget *parent = nullptr);
    ~SelectionGrid() override;

    void setDataSet(db::TQuery *query);
    db::TQuery *dataSet() const;

    // Columns are fixed at design time; positions count from 0.
    int addColumn(const Column &column);
    int columnCount() const;
    const Column &column(int index) const;
    int columnByName(const QString &name) const;
    // Throws core::Exception for a column outside the grid.
    void bindColumn(int index, int fieldIndex);
    void setColumnVisible(int index, bool visible);
    bool isColumnVisible(int index) const;
    void setColumnCaption(int index, const QString &caption);
    // Caption of a bound column: the field's name unless set.
    QString columnCaption(int index) const;
    // Display text of a cell, by query row and grid column ("" for an unbound column).
    QString displayText(int record, int index) const;

    // On: the visible columns share the grid's width; off: each fits its content.
    void setAutoWidth(bool on);
    bool autoWidth() const { return m_autoWidth; }
    void fitColumnsToContent();

    // Rows in the order of the view.
    int rowCount() const;
    int focusedRow() const;
    // Focuses a view row and makes its record current in the query.
    void setFocusedRow(int viewRow);
    int recordOfRow(int viewRow) const;
    int rowOfRecord(int record) const;
    // The grid's own sorting (a header click); -1 for the query's order.
    void sortByGridColumn(int index, Qt::SortOrder order);
    int sortColumn() const { return m_sortColumn; }

    // Toggles the check box of the focused row (posted to the local copy).
    void toggleFocusedCheckBox();

    std::function<void(CellDraw &)> OnCustomDrawCell;
    ui::NotifyEvent OnDblClick;

    bool wantsReturn() const override { return true; }

    using QTableView::edit;

Q_SIGNALS:
    void focusedRowChanged(int viewRow);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    // A check box that could not take a toggle reports why.
    bool edit(const QModelIndex &index, EditTrigger trigger, QEvent *event) override;

private:
    void dataSetChanged();
    void recordMoved(int record);
    void applyColumns();
    void applyWidths();
    void headerClicked(int section);
    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override;
    void toggleCheckBox(int viewRow, int index);
    void columnChanged(int index);
    QVariant cellStyle(int record, int column, int role) const;

    std::vector<Column> m_columns;
    db::QueryModel *m_model = nullptr;
    QSortFilterProxyModel *m_view = nullptr; // the rows in view order
    int m_sortColumn = -1;
    Qt::SortOrder m_sortOrder = Qt::AscendingOrder;
    bool m_autoWidth = true;
    bool m_syncing = false;
    // While painting, the roles of one cell come from one handler call.
    bool m_painting = false;
    mutable CellDraw m_lastCell;
    mutable bool m_lastCellValid = false;
};

} // namespace lookup
