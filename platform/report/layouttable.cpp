#include "report/layouttable.h"

#include "core/errors.h"
#include "report/band.h"

namespace report {

namespace {

QString texto(const char *text)
{
    return text ? QString::fromUtf8(text) : QString();
}

TextElement *addRow(Band &band, const LayoutRow &row)
{
    const QString name = QString::fromLatin1(row.name);
    const Font font(QString::fromLatin1(row.font.family), row.font.points, row.font.style);
    switch (row.kind) {
    case ElementKind::Label:
        return band.addLabel(name, texto(row.text), row.left, row.top, row.width, font, row.alignment);
    case ElementKind::Field:
        return band.addField(name, texto(row.text), row.left, row.top, row.width, font, row.alignment,
                             texto(row.format));
    case ElementKind::Sum:
        return band.addSum(name, texto(row.text), row.left, row.top, row.width, font, row.alignment,
                           texto(row.format));
    case ElementKind::Date:
        return band.addSystemVariable(name, SystemVariable::Kind::Date, row.left, row.top, row.width, font,
                                      row.alignment);
    case ElementKind::PageNumber:
        return band.addSystemVariable(name, SystemVariable::Kind::PageNumber, row.left, row.top, row.width, font,
                                      row.alignment);
    case ElementKind::Line:
        band.addLine(name, row.left, row.top, row.width, row.height);
        return nullptr;
    case ElementKind::RightLine:
        band.addLine(name, row.left, row.top, row.width, row.height, Line::Position::Right);
        return nullptr;
    case ElementKind::Rectangle:
        band.addRectangle(name, row.left, row.top, row.width, row.height);
        return nullptr;
    }
    return nullptr;
}

} // namespace

void buildBands(const std::map<QString, Band *> &bands, std::span<const LayoutRow> rows)
{
    for (const LayoutRow &row : rows) {
        const auto band = bands.find(QString::fromLatin1(row.band));
        if (band == bands.end() || !band->second)
            throw core::Exception(QStringLiteral("Report band '%1' not found").arg(QString::fromLatin1(row.band)));
        TextElement *text = addRow(*band->second, row);
        if (text && row.autoSize)
            text->setAutoSize(true);
    }
}

} // namespace report
