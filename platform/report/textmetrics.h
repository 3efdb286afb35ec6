#pragma once

#include "report/font.h"
#include "report/geometry.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

namespace report {

// Measures texts in micrometres, independent of any output device: fonts
// are measured unhinted at a large size and scaled. The advances of the
// common characters are kept per font, so measuring a text of them costs
// no shaping and no glyph loading.
class TextMetrics
{
public:
    TextMetrics();
    ~TextMetrics();
    TextMetrics(const TextMetrics &) = delete;
    TextMetrics &operator=(const TextMetrics &) = delete;

    Microns width(const Font &font, const QString &text);
    Microns ascent(const Font &font);
    Microns lineHeight(const Font &font);
    // Lines of the text broken at word boundaries (or inside words that are
    // wider than the line) to fit the width; explicit line breaks are kept.
    QStringList wrap(const Font &font, const QString &text, Microns width);

private:
    class Entry;
    Entry &entry(const Font &font);
    std::vector<std::unique_ptr<Entry>> m_entries;
    Entry *m_last = nullptr;
};

} // namespace report
