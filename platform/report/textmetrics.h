#pragma once

#include "report/font.h"
#include "report/geometry.h"

#include <QString>
#include <QStringList>
#include <QStringView>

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

    // The same by a font's number here, for callers that measure one font
    // over and over: the number stays good while identity() is the same.
    int fontId(const Font &font);
    Microns width(int fontId, QStringView text);
    Microns ascent(int fontId) const;
    Microns lineHeight(int fontId) const;
    // Differs between measurers (newEngineIdentity).
    quint64 identity() const { return m_identity; }

    // Lines of the text broken at word boundaries (or inside words that are
    // wider than the line) to fit the width; explicit line breaks are kept.
    QStringList wrap(const Font &font, const QString &text, Microns width);

private:
    class Entry;
    Entry &entry(const Font &font);
    std::vector<std::unique_ptr<Entry>> m_entries;
    Entry *m_last = nullptr;
    int m_lastId = 0;
    quint64 m_identity;
};

} // namespace report
