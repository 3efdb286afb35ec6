#pragma once

#include "report/font.h"
#include "report/geometry.h"

#include <QFontMetricsF>
#include <QHash>
#include <QString>
#include <QStringList>

#include <memory>

namespace report {

// Measures texts in micrometres, independent of any output device: fonts
// are measured unhinted at a large size and scaled.
class TextMetrics
{
public:
    Microns width(const Font &font, const QString &text);
    Microns ascent(const Font &font);
    Microns lineHeight(const Font &font);
    // Lines of the text broken at word boundaries (or inside words that are
    // wider than the line) to fit the width; explicit line breaks are kept.
    QStringList wrap(const Font &font, const QString &text, Microns width);

private:
    struct Entry
    {
        QFont qfont;
        std::unique_ptr<QFontMetricsF> metrics;
        double scale = 0; // micrometres per measured pixel
    };
    Entry &entry(const Font &font);
    QHash<QString, std::shared_ptr<Entry>> m_entries;
};

} // namespace report
