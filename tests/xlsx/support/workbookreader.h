#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <map>
#include <vector>

// Reads an Office Open XML workbook back for assertions: unzip -p for the
// parts, QXmlStreamReader for the XML.
namespace testxlsx {

struct ReadCell
{
    enum class Type { Text,
                      Number,
                      Date,
                      Boolean,
                      Error };
    Type type = Type::Text;
    QString text;      // Text
    double number = 0; // Number, Date, Boolean
    QString format;    // number format code of Date and Number cells
};

struct ReadSheet
{
    QString name;
    std::map<QString, ReadCell> cells; // "A1" -> cell
    std::map<int, double> widths;      // 1-based column -> width in characters

    const ReadCell *at(const QString &ref) const;
    bool has(const QString &ref) const { return at(ref) != nullptr; }
    // Highest 1-based row holding a cell, 0 when the sheet is empty.
    int lastRow() const;
    int lastColumn() const;
};

struct ReadWorkbook
{
    std::vector<ReadSheet> sheets;

    QStringList sheetNames() const;
    // Raises std::runtime_error when missing.
    const ReadSheet &sheet(const QString &name) const;
};

// Raises std::runtime_error when the file is not a readable workbook.
ReadWorkbook readWorkbook(const QString &path);
// One member of a zip archive; raises std::runtime_error when missing.
QByteArray unzipMember(const QString &archive, const QString &member);
// True when the file is a zip archive holding xl/workbook.xml.
bool isWorkbookFile(const QString &path);

} // namespace testxlsx
