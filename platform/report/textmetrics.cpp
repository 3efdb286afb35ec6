#include "report/textmetrics.h"

#include <QFontMetricsF>
#include <QTextLayout>

namespace report {

namespace {

// Texts are measured at this pixel size and scaled to the font's size; the
// advances at this size are exact enough for micrometres at any size.
constexpr double kMeasurePixels = 1000.0;

// Characters whose advances are kept per font: Latin-1 and Latin
// Extended-A, which hold every letter of Portuguese and of the products'
// descriptions.
constexpr char16_t kTableEnd = 0x180;

// Measured advances are sums of 26.6 fixed-point values.
constexpr double kFixedOne = 64.0;

// Marks in the table of advances.
constexpr qint32 kUnmeasured = -1;
constexpr qint32 kUntableable = -2;

bool tableable(char16_t c)
{
    // Control characters (tabs among them) and the soft hyphen measure
    // differently inside a text than alone.
    return c >= 0x20 && c < kTableEnd && !(c >= 0x7f && c < 0xa0) && c != 0xad;
}

} // namespace

class TextMetrics::Entry
{
public:
    explicit Entry(const Font &font)
        : family(font.family)
        , size(font.size)
        , style(font.style)
        , qfont(makeQFont(font, kMeasurePixels))
        , metrics(qfont)
        , scale(font.size * kMicronsPerPoint / kMeasurePixels)
        , ascent(Microns(std::lround(metrics.ascent() * scale)))
        , lineHeight(Microns(std::lround((metrics.ascent() + metrics.descent()) * scale)))
        , advances(kTableEnd, kUnmeasured)
    {
        for (char16_t c = 0; c < kTableEnd; ++c) {
            if (!tableable(c))
                advances[c] = kUntableable;
        }
        // Where the font joins f with a following f, i or l, texts with
        // such pairs are shaped as a whole.
        for (const char *pair : {"ff", "fi", "fl"}) {
            const QString text = QLatin1String(pair);
            qint64 sum = 0;
            if (!sumAdvances(text, sum) || fixed(metrics.horizontalAdvance(text)) != sum)
                fLigatures = true;
        }
    }

    bool matches(const Font &font) const
    {
        return size == font.size && style == font.style && (family.constData() == font.family.constData() || family == font.family);
    }

    // The advance of the text in 26.6 fixed-point measured pixels, summed
    // from the table; false when the text holds a character the table does
    // not take (or a pair the font joins).
    bool sumAdvances(QStringView text, qint64 &sum)
    {
        const char16_t *chars = text.utf16();
        const qsizetype length = text.size();
        const qint32 *table = advances.data();
        const bool ligatures = fLigatures;
        qint64 total = 0;
        for (qsizetype i = 0; i < length; ++i) {
            const char16_t c = chars[i];
            if (c >= kTableEnd)
                return false;
            qint32 advance = table[c];
            if (advance < 0) [[unlikely]] {
                if (advance == kUntableable)
                    return false;
                advance = measure(c);
            }
            if (ligatures && c == u'f' && i + 1 < length && (chars[i + 1] == u'f' || chars[i + 1] == u'i' || chars[i + 1] == u'l'))
                return false;
            total += advance;
        }
        sum = total;
        return true;
    }

    // The advance of a character of the table, measured the first time.
    qint32 measure(char16_t c)
    {
        return advances[c] = qint32(fixed(metrics.horizontalAdvance(QString(QChar(c)))));
    }

    Microns width(QStringView text)
    {
        if (text.isEmpty())
            return 0;
        qint64 sum = 0;
        const double pixels = sumAdvances(text, sum) ? sum / kFixedOne : metrics.horizontalAdvance(text.toString());
        return Microns(std::lround(pixels * scale));
    }

    static qint64 fixed(double pixels) { return std::llround(pixels * kFixedOne); }

    QString family;
    double size;
    unsigned style;
    QFont qfont;
    QFontMetricsF metrics;
    double scale; // micrometres per measured pixel
    Microns ascent;
    Microns lineHeight;
    std::vector<qint32> advances; // per character, 26.6 fixed point, or kUnmeasured, kUntableable
    bool fLigatures = false;
};

TextMetrics::TextMetrics()
    : m_identity(newEngineIdentity())
{
}

TextMetrics::~TextMetrics() = default;

TextMetrics::Entry &TextMetrics::entry(const Font &font)
{
    return *m_entries[size_t(fontId(font))];
}

int TextMetrics::fontId(const Font &font)
{
    if (m_last && m_last->matches(font))
        return m_lastId;
    for (size_t i = 0; i < m_entries.size(); ++i) {
        if (m_entries[i]->matches(font)) {
            m_last = m_entries[i].get();
            m_lastId = int(i);
            return m_lastId;
        }
    }
    m_entries.push_back(std::make_unique<Entry>(font));
    m_last = m_entries.back().get();
    m_lastId = int(m_entries.size() - 1);
    return m_lastId;
}

Microns TextMetrics::width(const Font &font, const QString &text)
{
    if (text.isEmpty())
        return 0;
    return entry(font).width(text);
}

Microns TextMetrics::width(int fontId, QStringView text)
{
    return m_entries[size_t(fontId)]->width(text);
}

Microns TextMetrics::ascent(int fontId) const
{
    return m_entries[size_t(fontId)]->ascent;
}

Microns TextMetrics::lineHeight(int fontId) const
{
    return m_entries[size_t(fontId)]->lineHeight;
}

Microns TextMetrics::ascent(const Font &font)
{
    return entry(font).ascent;
}

Microns TextMetrics::lineHeight(const Font &font)
{
    return entry(font).lineHeight;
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
