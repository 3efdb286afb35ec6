#pragma once

// Qt's table model over a query: one row per record of the open query, one
// column per field or per column the caller lays out. Cells give their text,
// alignment, check state (a column can show a field as a check box that the
// user toggles through setData) and the colours and font a caller's style
// function chooses, all through Qt's item roles, so Qt's standard item
// delegate paints them. The vertical header marks the current record.
//
// The model follows the query: it resets when the query opens or closes and
// signals a change of the current record's row when the record is edited.

#include "db/export.h"

#include <QAbstractTableModel>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

namespace db {

class TQuery;

class KEVRA_DB_EXPORT QueryModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    struct Column
    {
        QString fieldName;            // bound by name when not empty ...
        int fieldIndex = -1;          // ... otherwise by position; -1: shows no field
        QString title;                // null: the field's display label (the name when not found)
        Qt::Alignment alignment;      // none: numbers right, the rest left, centred vertically
        Qt::Alignment titleAlignment; // none: the header's own
        bool checkBox = false;        // the field as a check box: checked when its text is checkedValue
        bool userCheckable = false;   // the user toggles it (setData with Qt::CheckStateRole)
        QString checkedValue = QStringLiteral("1");
        QString uncheckedValue = QStringLiteral("0");

        bool operator==(const Column &) const = default;
    };

    enum Role {
        // The cell's value as the query gives it (TQuery::valueAt): for sorting.
        ValueRole = Qt::UserRole + 1,
    };

    // Chooses a cell's Qt::BackgroundRole, Qt::ForegroundRole or Qt::FontRole
    // value for a row (the record, 0-based) and column; an invalid variant
    // leaves the view's own.
    using CellStyle = std::function<QVariant(int row, int column, int role)>;

    explicit QueryModel(QObject *parent = nullptr);
    ~QueryModel() override;

    TQuery *query() const;
    void setQuery(TQuery *query);

    // Without columns the model shows one column per field of the query.
    void setColumns(std::vector<Column> columns);
    bool hasColumns() const;
    const std::vector<Column> &columns() const;
    // Changes one laid-out column (0-based) without a reset.
    void setColumn(int index, const Column &column);
    Column column(int index) const;
    // The query's field shown in a column, or -1.
    int fieldOf(int column) const;

    void setCellStyle(CellStyle style);

    // The row of the query's current record; -1 when closed or empty.
    int currentRow() const;
    // Makes the record of a row current in the query.
    void setCurrentRow(int row);

    // The text a cell shows: numbers through core::floatToStr, dates as
    // short date plus time when not midnight, NULL as empty.
    QString displayText(int row, int column) const;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    // Qt::CheckStateRole on a user-checkable column: posts the field's
    // checked or unchecked value to the record (the query edits it, so it
    // must allow edits: cached updates). Other roles are not editable. A
    // failure gives false and is kept for rethrowFailure().
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    // Throws, once, what made the last setData fail; nothing when none did.
    void rethrowFailure();

Q_SIGNALS:
    // The query's current record moved to another row (-1: none).
    void currentRowChanged(int row);

private:
    class Private;
    std::unique_ptr<Private> d;
};

} // namespace db
