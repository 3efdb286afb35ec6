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
        , advances(kTableEnd, -1)
    {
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
    bool sumAdvances(const QString &text, qint64 &sum)
    {
        sum = 0;
        const char16_t *chars = reinterpret_cast<const char16_t *>(text.utf16());
        const qsizetype length = text.size();
        for (qsizetype i = 0; i < length; ++i) {
            const char16_t c = chars[i];
            if (!tableable(c))
                return false;
            if (fLigatures && c == u'f' && i + 1 < length && (chars[i + 1] == u'f' || chars[i + 1] == u'i' || chars[i + 1] == u'l'))
                return false;
            qint32 &advance = advances[c];
            if (advance < 0)
                advance = qint32(fixed(metrics.horizontalAdvance(QString(QChar(c)))));
            sum += advance;
        }
        return true;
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
    std::vector<qint32> advances; // per character, 26.6 fixed point; -1: not measured yet
    bool fLigatures = false;
};

TextMetrics::TextMetrics() = default;

TextMetrics::~TextMetrics() = default;

TextMetrics::Entry &TextMetrics::entry(const Font &font)
{
    if (m_last && m_last->matches(font))
        return *m_last;
    for (const auto &e : m_entries) {
        if (e->matches(font)) {
            m_last = e.get();
            return *m_last;
        }
    }
    m_entries.push_back(std::make_unique<Entry>(font));
    m_last = m_entries.back().get();
    return *m_last;
}

Microns TextMetrics::width(const Font &font, const QString &text)
{
    if (text.isEmpty())
        return 0;
    Entry &e = entry(font);
    qint64 sum = 0;
    const double pixels = e.sumAdvances(text, sum) ? sum / kFixedOne : e.metrics.horizontalAdvance(text);
    return Microns(std::lround(pixels * e.scale));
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
