#pragma once

#include "core/datetime.h"

#include <QString>

#include <map>
#include <optional>
#include <utility>

namespace xlsx {

// Limits of an Office Open XML worksheet.
inline constexpr int MaxRows = 1048576;
inline constexpr int MaxColumns = 16384;
inline constexpr int MaxTextLength = 32767;
inline constexpr int MaxSheetNameLength = 31;
inline constexpr double MaxColumnWidth = 255.0;
// Width of a column nobody has set, in characters of the default font.
inline constexpr double DefaultColumnWidth = 8.43;

struct Cell
{
    enum class Kind { Empty,
                      Text,
                      Number,
                      DateTime };

    Kind kind = Kind::Empty;
    QString text;      // Text
    double number = 0; // Number; DateTime as days since 1899-12-30

    bool operator==(const Cell &) const = default;
};

// One worksheet held in memory: its name, its cells and its column widths.
// Rows and columns are 0-based.
class Sheet
{
public:
    explicit Sheet(const QString &name);

    QString name() const { return m_name; }
    // Raises Error when the name breaks the worksheet naming rules.
    void setName(const QString &name);

    void setText(int row, int column, const QString &text);
    void setNumber(int row, int column, double value);
    void setDateTime(int row, int column, core::DateTime value);
    void clearCell(int row, int column);
    Cell cell(int row, int column) const;

    // Width in characters; nullopt when left at the default.
    std::optional<double> columnWidth(int column) const;
    void setColumnWidth(int column, double width);

    // Removes every cell and every setting; the name stays.
    void clear();

    bool isEmpty() const { return m_cells.empty(); }
    // (row, column) -> cell, row by row.
    const std::map<std::pair<int, int>, Cell> &cells() const { return m_cells; }
    const std::map<int, double> &columnWidths() const { return m_columnWidths; }

    // Empty when the name is acceptable, else the reason.
    static QString checkName(const QString &name);

private:
    void put(int row, int column, Cell cell);

    QString m_name;
    std::map<std::pair<int, int>, Cell> m_cells;
    std::map<int, double> m_columnWidths;
};

} // namespace xlsx
