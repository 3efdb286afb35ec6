#pragma once

#include "xlsx/sheet.h"

#include <QObject>
#include <QString>

#include <memory>
#include <vector>

namespace xlsx {

// The workbook component of a form: worksheets kept in memory for as long as
// the component lives, written as a whole Office Open XML workbook on every
// save. A new component holds one empty worksheet, "Sheet1".
class Workbook : public QObject
{
    Q_OBJECT

public:
    explicit Workbook(QObject *parent = nullptr);
    ~Workbook() override;

    int sheetCount() const { return int(m_sheets.size()); }
    // 0-based; raises Error for an index outside the workbook.
    Sheet &sheet(int index);
    const Sheet &sheet(int index) const;
    // Index of the sheet with that name (no regard to case), or -1.
    int indexOf(const QString &name) const;

    // Appends an empty worksheet named "Sheet" followed by the new sheet
    // count, or the first free such name after it.
    Sheet &addSheet();
    // Appends an empty worksheet with the given name; raises Error when the
    // name is invalid or taken.
    Sheet &addSheet(const QString &name);
    // Renames, keeping names unique within the workbook.
    void renameSheet(int index, const QString &name);
    void removeSheet(int index);

    QString fileName() const { return m_fileName; }
    void setFileName(const QString &fileName) { m_fileName = fileName; }

    // Writes every worksheet to fileName(); raises Error on failure. The
    // file appears complete or not at all.
    void write() const;
    void writeTo(const QString &path) const;

private:
    void checkIndex(int index) const;

    std::vector<std::unique_ptr<Sheet>> m_sheets;
    QString m_fileName;
};

} // namespace xlsx
