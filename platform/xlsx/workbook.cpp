#include "xlsx/workbook.h"

#include "xlsx/error.h"
#include "xlsx/writer.h"

namespace xlsx {

Workbook::Workbook(QObject *parent)
    : QObject(parent)
{
    addSheet();
}

Workbook::~Workbook() = default;

void Workbook::checkIndex(int index) const
{
    if (index < 0 || index >= sheetCount())
        throw Error(QStringLiteral("Planilha %1 inexistente: a pasta de trabalho tem %2.").arg(index + 1).arg(sheetCount()));
}

Sheet &Workbook::sheet(int index)
{
    checkIndex(index);
    return *m_sheets[size_t(index)];
}

const Sheet &Workbook::sheet(int index) const
{
    checkIndex(index);
    return *m_sheets[size_t(index)];
}

int Workbook::indexOf(const QString &name) const
{
    for (size_t i = 0; i < m_sheets.size(); ++i) {
        if (m_sheets[i]->name().compare(name, Qt::CaseInsensitive) == 0)
            return int(i);
    }
    return -1;
}

Sheet &Workbook::addSheet()
{
    int number = sheetCount() + 1;
    while (indexOf(QStringLiteral("Sheet%1").arg(number)) >= 0)
        ++number;
    return addSheet(QStringLiteral("Sheet%1").arg(number));
}

Sheet &Workbook::addSheet(const QString &name)
{
    if (indexOf(name) >= 0)
        throw Error(QStringLiteral("Já existe uma planilha chamada \"%1\".").arg(name));
    m_sheets.push_back(std::make_unique<Sheet>(name));
    return *m_sheets.back();
}

void Workbook::renameSheet(int index, const QString &name)
{
    checkIndex(index);
    const int other = indexOf(name);
    if (other >= 0 && other != index)
        throw Error(QStringLiteral("Já existe uma planilha chamada \"%1\".").arg(name));
    m_sheets[size_t(index)]->setName(name);
}

void Workbook::removeSheet(int index)
{
    checkIndex(index);
    if (sheetCount() == 1)
        throw Error(QStringLiteral("A pasta de trabalho precisa de ao menos uma planilha."));
    m_sheets.erase(m_sheets.begin() + index);
}

void Workbook::write() const
{
    writeTo(m_fileName);
}

void Workbook::writeTo(const QString &path) const
{
    writeWorkbookFile(*this, path);
}

} // namespace xlsx
