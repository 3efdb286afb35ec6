#include "report/textmetrics.h"

#include <QTextLayout>

namespace report {

namespace {

constexpr double kMeasurePixels = 1000.0;

QString keyOf(const Font &font)
{
    return QStringLiteral("%1|%2|%3").arg(font.family).arg(font.size).arg(font.style);
}

} // namespace

TextMetrics::Entry &TextMetrics::entry(const Font &font)
{
    const QString key = keyOf(font);
    auto it = m_entries.find(key);
    if (it == m_entries.end()) {
        auto e = std::make_shared<Entry>();
        e->qfont = makeQFont(font, kMeasurePixels);
        e->metrics = std::make_unique<QFontMetricsF>(e->qfont);
        e->scale = font.size * kMicronsPerPoint / kMeasurePixels;
        it = m_entries.insert(key, e);
    }
    return **it;
}

Microns TextMetrics::width(const Font &font, const QString &text)
{
    if (text.isEmpty())
        return 0;
    Entry &e = entry(font);
    return Microns(std::lround(e.metrics->horizontalAdvance(text) * e.scale));
}

Microns TextMetrics::ascent(const Font &font)
{
    Entry &e = entry(font);
    return Microns(std::lround(e.metrics->ascent() * e.scale));
}

Microns TextMetrics::lineHeight(const Font &font)
{
    Entry &e = entry(font);
    return Microns(std::lround((e.metrics->ascent() + e.metrics->descent()) * e.scale));
}

QStringList TextMetrics::wrap(const Font &font, const QString &text, Microns width)
{
    QStringList lines;
    if (text.isEmpty())
        return lines;
    Entry &e = entry(font);
    const double lineWidth = qMax(1.0, width / e.scale);
    QString normalized = text;
    normalized.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    normalized.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    const QStringList paragraphs = normalized.split(QLatin1Char('\n'));
    for (const QString &paragraph : paragraphs) {
        if (paragraph.isEmpty()) {
            lines.append(QString());
            continue;
        }
        QTextLayout layout(paragraph, e.qfont);
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        option.setUseDesignMetrics(true);
        layout.setTextOption(option);
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(lineWidth);
            QString part = paragraph.mid(line.textStart(), line.textLength());
            while (part.endsWith(QLatin1Char(' ')))
                part.chop(1);
            lines.append(part);
        }
        layout.endLayout();
    }
    return lines;
}

} // namespace report
