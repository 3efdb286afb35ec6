#include "xlsx/sheet.h"

#include "xlsx/error.h"

#include <cmath>

namespace xlsx {

namespace {

void checkCell(int row, int column)
{
    if (row < 0 || row >= MaxRows)
        throw Error(QStringLiteral("Linha %1 fora dos limites da planilha (1 a %2).").arg(row + 1).arg(MaxRows));
    if (column < 0 || column >= MaxColumns)
        throw Error(QStringLiteral("Coluna %1 fora dos limites da planilha (1 a %2).").arg(column + 1).arg(MaxColumns));
}

} // namespace

Sheet::Sheet(const QString &name)
{
    setName(name);
}

QString Sheet::checkName(const QString &name)
{
    if (name.isEmpty())
        return QStringLiteral("O nome da planilha não pode ficar vazio.");
    // The limit counts characters, not UTF-16 units.
    if (name.toUcs4().size() > MaxSheetNameLength)
        return QStringLiteral("O nome da planilha \"%1\" tem mais de %2 caracteres.").arg(name).arg(MaxSheetNameLength);
    static const QString forbidden = QStringLiteral("[]:*?/\\");
    for (QChar c : name) {
        if (forbidden.contains(c))
            return QStringLiteral("O nome da planilha \"%1\" contém o caractere inválido '%2'.").arg(name, c);
    }
    if (name.startsWith(QLatin1Char('\'')) || name.endsWith(QLatin1Char('\'')))
        return QStringLiteral("O nome da planilha \"%1\" não pode começar nem terminar com apóstrofo.").arg(name);
    return {};
}

void Sheet::setName(const QString &name)
{
    const QString problem = checkName(name);
    if (!problem.isEmpty())
        throw Error(problem);
    m_name = name;
}

void Sheet::put(int row, int column, Cell cell)
{
    checkCell(row, column);
    if (cell.kind == Cell::Kind::Empty)
        m_cells.erase({row, column});
    else
        m_cells[{row, column}] = std::move(cell);
}

void Sheet::setText(int row, int column, const QString &text)
{
    if (text.size() > MaxTextLength)
        throw Error(QStringLiteral("O texto da célula (linha %1, coluna %2) tem mais de %3 caracteres.")
                        .arg(row + 1)
                        .arg(column + 1)
                        .arg(MaxTextLength));
    // An empty text leaves the cell empty, as in the spreadsheet programs.
    put(row, column, text.isEmpty() ? Cell {} : Cell {Cell::Kind::Text, text, 0});
}

void Sheet::setNumber(int row, int column, double value)
{
    if (!std::isfinite(value))
        throw Error(QStringLiteral("Valor numérico inválido na célula (linha %1, coluna %2).").arg(row + 1).arg(column + 1));
    put(row, column, Cell {Cell::Kind::Number, {}, value});
}

void Sheet::setDateTime(int row, int column, core::DateTime value)
{
    if (!std::isfinite(value))
        throw Error(QStringLiteral("Data inválida na célula (linha %1, coluna %2).").arg(row + 1).arg(column + 1));
    put(row, column, Cell {Cell::Kind::DateTime, {}, value});
}

void Sheet::clearCell(int row, int column)
{
    put(row, column, Cell {});
}

Cell Sheet::cell(int row, int column) const
{
    const auto it = m_cells.find({row, column});
    return it == m_cells.end() ? Cell {} : it->second;
}

std::optional<double> Sheet::columnWidth(int column) const
{
    const auto it = m_columnWidths.find(column);
    if (it == m_columnWidths.end())
        return std::nullopt;
    return it->second;
}

void Sheet::setColumnWidth(int column, double width)
{
    checkCell(0, column);
    if (!(width >= 0 && width <= MaxColumnWidth))
        throw Error(QStringLiteral("Largura de coluna inválida: %1 (0 a %2).").arg(width).arg(MaxColumnWidth));
    m_columnWidths[column] = width;
}

void Sheet::clear()
{
    m_cells.clear();
    m_columnWidths.clear();
}

} // namespace xlsx
