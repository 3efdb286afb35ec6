#include "workbookreader.h"

#include <QFile>
#include <QProcess>
#include <QXmlStreamReader>

#include <cmath>
#include <stdexcept>

namespace testxlsx {

namespace {

[[noreturn]] void fail(const QString &what)
{
    throw std::runtime_error(what.toStdString());
}

bool isBuiltinDateFormat(int id)
{
    return (id >= 14 && id <= 22) || (id >= 45 && id <= 47);
}

bool looksLikeDate(const QString &code)
{
    QString bare;
    bool quoted = false;
    for (QChar c : code) {
        if (c == QLatin1Char('"'))
            quoted = !quoted;
        else if (!quoted)
            bare += c.toLower();
    }
    return bare.contains(QLatin1Char('d')) || bare.contains(QLatin1Char('y'));
}

// "AB12" -> (12, 28)
std::pair<int, int> splitRef(const QString &ref)
{
    int column = 0;
    int i = 0;
    while (i < ref.size() && ref[i].isLetter()) {
        column = column * 26 + (ref[i].toUpper().unicode() - 'A' + 1);
        ++i;
    }
    return {ref.mid(i).toInt(), column};
}

// Stored width back to characters of the default font (7-pixel digits,
// 5 pixels of padding).
double widthInCharacters(double stored)
{
    const double characters = stored > 1.0 ? (stored * 7.0 - 5.0) / 7.0 : stored;
    return std::round(characters * 100.0) / 100.0;
}

QStringList sharedStrings(const QString &path)
{
    QStringList result;
    QByteArray xml;
    try {
        xml = unzipMember(path, QStringLiteral("xl/sharedStrings.xml"));
    } catch (const std::runtime_error &) {
        return result;
    }
    QXmlStreamReader reader(xml);
    QString current;
    bool inItem = false;
    while (!reader.atEnd()) {
        reader.readNext();
        if (reader.isStartElement() && reader.name() == u"si") {
            inItem = true;
            current.clear();
        } else if (reader.isStartElement() && reader.name() == u"t" && inItem) {
            current += reader.readElementText();
        } else if (reader.isEndElement() && reader.name() == u"si") {
            inItem = false;
            result << current;
        }
    }
    if (reader.hasError())
        fail(QStringLiteral("sharedStrings.xml: ") + reader.errorString());
    return result;
}

// Style index -> number format code ("" for General, "date" marker kept in code).
std::vector<std::pair<int, QString>> cellFormats(const QString &path)
{
    const QByteArray xml = unzipMember(path, QStringLiteral("xl/styles.xml"));
    QXmlStreamReader reader(xml);
    std::map<int, QString> custom;
    std::vector<std::pair<int, QString>> formats;
    bool inCellXfs = false;
    while (!reader.atEnd()) {
        reader.readNext();
        if (reader.isStartElement()) {
            if (reader.name() == u"numFmt") {
                custom[reader.attributes().value(QLatin1String("numFmtId")).toInt()] = reader.attributes().value(QLatin1String("formatCode")).toString();
            } else if (reader.name() == u"cellXfs") {
                inCellXfs = true;
            } else if (reader.name() == u"xf" && inCellXfs) {
                const int id = reader.attributes().value(QLatin1String("numFmtId")).toInt();
                formats.emplace_back(id, custom.count(id) ? custom[id] : QString());
            }
        } else if (reader.isEndElement() && reader.name() == u"cellXfs") {
            inCellXfs = false;
        }
    }
    if (reader.hasError())
        fail(QStringLiteral("styles.xml: ") + reader.errorString());
    return formats;
}

ReadSheet readSheet(const QString &path, const QString &member, const QStringList &strings,
                    const std::vector<std::pair<int, QString>> &formats)
{
    ReadSheet sheet;
    QXmlStreamReader reader(unzipMember(path, member));
    while (!reader.atEnd()) {
        reader.readNext();
        if (!reader.isStartElement())
            continue;
        if (reader.name() == u"col") {
            const auto a = reader.attributes();
            const int min = a.value(QLatin1String("min")).toInt();
            const int max = a.value(QLatin1String("max")).toInt();
            const double width = widthInCharacters(a.value(QLatin1String("width")).toDouble());
            for (int c = min; c <= max; ++c)
                sheet.widths[c] = width;
        } else if (reader.name() == u"c") {
            const auto a = reader.attributes();
            const QString ref = a.value(QLatin1String("r")).toString();
            const QString type = a.value(QLatin1String("t")).toString();
            const int style = a.value(QLatin1String("s")).toInt();
            QString value;
            QString inlineText;
            while (!(reader.isEndElement() && reader.name() == u"c") && !reader.atEnd()) {
                reader.readNext();
                if (reader.isStartElement() && reader.name() == u"v")
                    value = reader.readElementText();
                else if (reader.isStartElement() && reader.name() == u"t")
                    inlineText += reader.readElementText();
            }
            ReadCell cell;
            if (type == u"s") {
                const int index = value.toInt();
                if (index < 0 || index >= strings.size())
                    fail(QStringLiteral("shared string %1 missing").arg(index));
                cell.text = strings[index];
            } else if (type == u"str") {
                cell.text = value;
            } else if (type == u"inlineStr") {
                cell.text = inlineText;
            } else if (type == u"b") {
                cell.type = ReadCell::Type::Boolean;
                cell.number = value.toDouble();
            } else if (type == u"e") {
                cell.type = ReadCell::Type::Error;
                cell.text = value;
            } else {
                if (value.isEmpty())
                    continue; // formatted blank
                cell.number = value.toDouble();
                cell.type = ReadCell::Type::Number;
                if (style >= 0 && size_t(style) < formats.size()) {
                    const auto &[id, code] = formats[size_t(style)];
                    cell.format = code;
                    if (isBuiltinDateFormat(id) || (!code.isEmpty() && looksLikeDate(code)))
                        cell.type = ReadCell::Type::Date;
                }
            }
            sheet.cells[ref] = cell;
        }
    }
    if (reader.hasError())
        fail(member + QStringLiteral(": ") + reader.errorString());
    return sheet;
}

} // namespace

const ReadCell *ReadSheet::at(const QString &ref) const
{
    const auto it = cells.find(ref);
    return it == cells.end() ? nullptr : &it->second;
}

int ReadSheet::lastRow() const
{
    int last = 0;
    for (const auto &[ref, cell] : cells)
        last = std::max(last, splitRef(ref).first);
    return last;
}

int ReadSheet::lastColumn() const
{
    int last = 0;
    for (const auto &[ref, cell] : cells)
        last = std::max(last, splitRef(ref).second);
    return last;
}

QStringList ReadWorkbook::sheetNames() const
{
    QStringList names;
    for (const ReadSheet &s : sheets)
        names << s.name;
    return names;
}

const ReadSheet &ReadWorkbook::sheet(const QString &name) const
{
    for (const ReadSheet &s : sheets) {
        if (s.name == name)
            return s;
    }
    fail(QStringLiteral("no sheet named ") + name);
}

QByteArray unzipMember(const QString &archive, const QString &member)
{
    QProcess unzip;
    unzip.start(QStringLiteral("unzip"), {QStringLiteral("-p"), archive, member});
    if (!unzip.waitForFinished(30000) || unzip.exitStatus() != QProcess::NormalExit || unzip.exitCode() != 0)
        fail(QStringLiteral("unzip -p %1 %2 failed").arg(archive, member));
    return unzip.readAllStandardOutput();
}

bool isWorkbookFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.read(2) != "PK")
        return false;
    try {
        return !unzipMember(path, QStringLiteral("xl/workbook.xml")).isEmpty();
    } catch (const std::runtime_error &) {
        return false;
    }
}

ReadWorkbook readWorkbook(const QString &path)
{
    if (!QFile::exists(path))
        fail(QStringLiteral("no file ") + path);

    std::map<QString, QString> targets; // relationship id -> part
    {
        QXmlStreamReader reader(unzipMember(path, QStringLiteral("xl/_rels/workbook.xml.rels")));
        while (!reader.atEnd()) {
            reader.readNext();
            if (reader.isStartElement() && reader.name() == u"Relationship") {
                QString target = reader.attributes().value(QLatin1String("Target")).toString();
                if (target.startsWith(QLatin1Char('/')))
                    target = target.mid(1);
                else
                    target = QStringLiteral("xl/") + target;
                targets[reader.attributes().value(QLatin1String("Id")).toString()] = target;
            }
        }
    }

    const QStringList strings = sharedStrings(path);
    const auto formats = cellFormats(path);

    ReadWorkbook book;
    QXmlStreamReader reader(unzipMember(path, QStringLiteral("xl/workbook.xml")));
    while (!reader.atEnd()) {
        reader.readNext();
        if (reader.isStartElement() && reader.name() == u"sheet") {
            const auto a = reader.attributes();
            QString id;
            for (const auto &attribute : a) {
                if (attribute.name() == u"id")
                    id = attribute.value().toString();
            }
            if (!targets.count(id))
                fail(QStringLiteral("sheet without relationship"));
            ReadSheet sheet = readSheet(path, targets[id], strings, formats);
            sheet.name = a.value(QLatin1String("name")).toString();
            book.sheets.push_back(std::move(sheet));
        }
    }
    if (reader.hasError())
        fail(QStringLiteral("workbook.xml: ") + reader.errorString());
    return book;
}

} // namespace testxlsx
