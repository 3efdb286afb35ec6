#pragma once

// A data grid over a query: one row per record, columns bound to fields,
// the current row following the query's current record both ways. The rows
// come from the query's table model (db::QueryModel).

#include "ui/control.h"

#include <QTableView>

#include <memory>
#include <vector>

#include "db/querymodel.h"

namespace db {
class TField;
class TQuery;
} // namespace db

namespace ui {

class DataGrid;

class GridColumn
{
public:
    GridColumn(DataGrid *grid, const QString &fieldName);

    QString fieldName() const { return m_fieldName; }
    void setFieldName(const QString &name);
    // The title; the field's display label when empty.
    QString title() const;
    void setTitle(const QString &title);
    int width() const { return m_width; }
    void setWidth(int width);
    bool visible() const { return m_visible; }
    void setVisible(bool visible);
    Qt::Alignment alignment() const { return m_alignment; }
    void setAlignment(Qt::Alignment alignment);

    DataGrid *grid() const { return m_grid; }
    int index() const;
    // The bound field of the open query, or nullptr.
    db::TField *field() const;

private:
    friend class DataGrid;
    DataGrid *m_grid;
    QString m_fieldName;
    QString m_title;
    int m_width = -1;
    bool m_visible = true;
    Qt::Alignment m_alignment = Qt::AlignLeft | Qt::AlignVCenter;
};

class DataGrid : public QTableView, public Control
{
    Q_OBJECT
public:
    explicit DataGrid(QWidget *parent = nullptr);
    ~DataGrid() override;

    db::TQuery *query() const;
    void setQuery(db::TQuery *query);

    // Columns. Without columns of its own the grid shows one column per
    // field of the open query (rebuilt whenever the query opens).
    GridColumn *addColumn(const QString &fieldName, const QString &title = QString(),
                          int width = -1);
    void clearColumns();
    int columnCount() const { return int(m_columns.size()); }
    GridColumn *column(int index) const;
    GridColumn *columnByField(const QString &fieldName) const;
    bool hasOwnColumns() const { return m_ownColumns; }
    // Number of columns shown (the grid's field count).
    int fieldCount() const { return columnCount(); }

    // The selected column (0-based, among the columns).
    int selectedIndex() const;
    void setSelectedIndex(int index);

    bool isReadOnly() const { return m_readOnly; }
    void setReadOnly(bool on);
    void setTitleBold(bool on);

    TitleClickEvent OnTitleClick;
    NotifyEvent OnDblClick;
    NotifyEvent OnCellClick;

    bool wantsReturn() const override { return true; }

    // Rebuilds the view after the columns changed.
    void columnsChanged();

protected:
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override;

private:
    friend class GridColumn;
    void modelWasReset();
    std::vector<db::QueryModel::Column> columnSpecs() const;
    void queryScrolled();
    void buildDefaultColumns();
    void applyColumns();
    void titleClicked(int section);

    std::vector<std::unique_ptr<GridColumn>> m_columns;
    db::QueryModel *m_model;
    bool m_ownColumns = false;
    bool m_readOnly = true;
    bool m_syncing = false;
    bool m_resetting = false;
    int m_selected = 0;
};

} // namespace ui
