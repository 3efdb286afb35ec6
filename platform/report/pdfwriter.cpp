#include "report/pdfwriter.h"

#include "core/safefile.h"
#include "report/fontsubset.h"
#include "report/pagesource.h"

#include <QDateTime>
#include <QFont>
#include <QGlyphRun>
#include <QHash>
#include <QIODevice>
#include <QPageLayout>
#include <QPageSize>
#include <QPainterPath>
#include <QRawFont>
#include <QTextLayout>

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <exception>
#include <mutex>
#include <string>
#include <thread>

namespace report {

namespace {

constexpr double kPointsPerMicron = 72.0 / 25400.0;
// Pages generated but not yet written, at most.
constexpr size_t kQueuedPages = 8;
// zlib level of the page streams: most of the gain of the higher levels
// for a fraction of their time.
constexpr int kCompression = 5;
// zlib level of the page content streams, which are most of a long
// document's bytes and, at level 5, most of the writer's time: written
// compactly (relative moves, glyph codes in binary), their text
// compresses at the fastest level to less than the old longer text did at
// level 5, in less than half the time.
constexpr int kPageCompression = 1;
// Texts that need shaping are laid out at this pixel size, where one pixel
// is a thousandth of the font's size.
constexpr double kShapePixels = 1000.0;
// Texts are set at the size a 1200 dpi device gives their fonts (whole
// device pixels), as QPainter sets them on a PDF, so pages read back the
// same as those painted by Qt's PDF engine.
constexpr double kDevicePixelsPerPoint = 1200.0 / 72.0;

// Catalogue, page tree, shared resources and document information have
// these object numbers; the others follow.
constexpr int kCatalog = 1;
constexpr int kPageTree = 2;
constexpr int kResources = 3;
constexpr int kInfo = 4;

// What the writer takes from one drawing operation of a page.
struct Item
{
    DrawItem::Kind kind = DrawItem::Kind::Text;
    quint16 font = 0;
    bool clipped = false;
    Microns x = 0, y = 0, x2 = 0, y2 = 0, pen = 0;
    QRgb color = 0xff000000;
    QRgb fill = 0;
    MicronRect clip;
    QStringView text; // kept by the page's store, which the job holds
};

// A generated page handed to the worker thread: a copy of its draw items
// and the stores their texts and styles live in, so that the page itself
// can go at once. A store only grows, and what it holds never moves, so the
// worker reads the texts of earlier pages while later ones are generated.
struct Job
{
    std::vector<DrawItem> items;
    std::shared_ptr<DrawStore> store;
    std::shared_ptr<DrawStore> earlierStore;
    std::vector<Font> newFonts; // fonts the document's table gained up to this page
};

// The one place that reads a generated page's items (on the worker thread).
void readItems(const std::vector<DrawItem> &page, std::vector<Item> &items)
{
    items.clear();
    items.reserve(page.size());
    for (const DrawItem &d : page)
        items.push_back(Item {d.kind, d.font, d.clipped, d.x, d.y, d.x2(), d.y2(), d.pen(), d.color(), d.fill(),
                              d.clipped ? d.clip() : MicronRect(), d.text()});
}

// Writes the digits of a whole number at p; returns the end.
char *writeDigits(char *p, quint64 value)
{
    char reversed[20];
    int n = 0;
    do {
        reversed[n++] = char('0' + value % 10);
        value /= 10;
    } while (value > 0);
    while (n > 0)
        *p++ = reversed[--n];
    return p;
}

// Writes a whole number at p (at most 20 bytes); returns the end.
char *writeInteger(char *p, qint64 value)
{
    if (value < 0) {
        *p++ = '-';
        return writeDigits(p, quint64(0) - quint64(value));
    }
    return writeDigits(p, quint64(value));
}

// Writes a number given in thousandths as fixed decimals without trailing
// zeros, "-12.5", at p (at most 24 bytes); returns the end.
char *writeThousandths(char *p, qint64 thousandths)
{
    if (thousandths < 0) {
        *p++ = '-';
        thousandths = -thousandths;
    }
    p = writeDigits(p, quint64(thousandths / 1000));
    if (const int fraction = int(thousandths % 1000)) {
        *p++ = '.';
        *p++ = char('0' + fraction / 100);
        if (fraction % 100 != 0) {
            *p++ = char('0' + fraction / 10 % 10);
            if (fraction % 10 != 0)
                *p++ = char('0' + fraction % 10);
        }
    }
    return p;
}

// Appends PDF tokens to a buffer; numbers with up to three decimals.
class Out
{
public:
    explicit Out(QByteArray &data)
        : m_data(data)
    {
    }
    Out &operator<<(const char *text)
    {
        m_data.append(text);
        return *this;
    }
    Out &operator<<(const QByteArray &text)
    {
        m_data.append(text);
        return *this;
    }
    Out &operator<<(char c)
    {
        m_data.append(c);
        return *this;
    }
    Out &operator<<(qint64 value)
    {
        appendInteger(value);
        return *this;
    }
    Out &operator<<(int value) { return *this << qint64(value); }
    Out &operator<<(double value)
    {
        char text[24];
        m_data.append(text, writeThousandths(text, std::llround(value * 1000.0)) - text);
        return *this;
    }
    // A number followed by a space.
    Out &num(double value)
    {
        *this << value;
        m_data.append(' ');
        return *this;
    }
    void hex4(quint32 value)
    {
        static const char digits[] = "0123456789ABCDEF";
        const char text[4] = {digits[(value >> 12) & 15], digits[(value >> 8) & 15], digits[(value >> 4) & 15],
                              digits[value & 15]};
        m_data.append(text, 4);
    }

private:
    void appendInteger(qint64 value)
    {
        char text[24];
        m_data.append(text, writeInteger(text, value) - text);
    }

    QByteArray &m_data;
};

// A page's content stream as it is built: one buffer, reused from page to
// page, written to without the bookkeeping of QByteArray. Numbers are whole
// thousandths written as fixed decimals, as Out writes them.
class Content
{
public:
    void clear() { m_size = 0; }
    const char *data() const { return m_data.get(); }
    size_t size() const { return m_size; }

    // Room for more bytes at end().
    char *reserve(size_t more)
    {
        if (m_size + more > m_capacity) {
            const size_t capacity = std::max(m_capacity * 2, m_size + more + 4096);
            std::unique_ptr<char[]> grown(new char[capacity]);
            if (m_size > 0)
                std::memcpy(grown.get(), m_data.get(), m_size);
            m_data = std::move(grown);
            m_capacity = capacity;
        }
        return m_data.get() + m_size;
    }
    void commit(const char *end) { m_size = size_t(end - m_data.get()); }

    void add(const char *text, size_t length)
    {
        if (length == 0)
            return;
        std::memcpy(reserve(length), text, length);
        m_size += length;
    }
    template<size_t N>
    void add(const char (&text)[N])
    {
        add(text, N - 1);
    }
    void add(char c)
    {
        *reserve(1) = c;
        ++m_size;
    }
    void add(const std::string &text) { add(text.data(), text.size()); }

    // A value in thousandths, followed by a space: "-12.5 ".
    void fixed(qint64 thousandths)
    {
        char *p = writeThousandths(reserve(32), thousandths);
        *p++ = ' ';
        commit(p);
    }
    // A number with up to three decimals, followed by a space.
    void num(double value) { fixed(std::llround(value * 1000.0)); }
    void integer(qint64 value) { commit(writeInteger(reserve(24), value)); }

private:
    std::unique_ptr<char[]> m_data;
    size_t m_size = 0;
    size_t m_capacity = 0;
};

// Appends a glyph id to a literal string of two-byte codes: a code byte
// that is a delimiter, the escape character or an end of line is escaped.
inline char *glyphCode(char *p, quint32 glyph)
{
    for (const char c : {char(glyph >> 8), char(glyph)}) {
        switch (c) {
        case '(':
        case ')':
        case '\\':
            *p++ = '\\';
            *p++ = c;
            break;
        case '\r':
            *p++ = '\\';
            *p++ = 'r';
            break;
        case '\n':
            *p++ = '\\';
            *p++ = 'n';
            break;
        default:
            *p++ = c;
        }
    }
    return p;
}
// At most this many bytes per glyph in a literal string.
constexpr size_t kGlyphCodeBytes = 4;

QByteArray hexUtf16(const QString &text)
{
    QByteArray result;
    Out out(result);
    for (QChar c : text)
        out.hex4(c.unicode());
    return result;
}

// A text string of the document information, as UTF-16 with its mark.
QByteArray infoString(const QString &text)
{
    return "<FEFF" + hexUtf16(text) + '>';
}

bool tableable(char16_t c)
{
    return c >= 0x20 && c < 0x180 && !(c >= 0x7f && c < 0xa0) && c != 0xad;
}

// A face of a font file, embedded once whatever the sizes it is used at.
struct Face
{
    int index = 0; // resource name /F<index>
    QRawFont raw;
    std::unique_ptr<TrueTypeFont> program; // nullptr: glyphs drawn as outlines
    std::vector<bool> used;                // by glyph id
    QHash<quint32, QString> unicode;       // text of the used glyphs
    std::vector<qint32> charGlyph;         // glyph of the common characters; -1: not looked up
    bool ligatures = false;                // joins f with f, i or l
};

// A font of the document's table: a face at a size.
struct FontUse
{
    Font font;
    QFont qfont; // at kShapePixels
    Face *face = nullptr;
    double size = 0;                                    // points, as set on the device
    double underline = 0, strikeOut = 0, thickness = 0; // points below the baseline, per point of size
};

// The faces and fonts of the document, as far as its pages went.
struct FontSet
{
    std::vector<std::unique_ptr<Face>> faces;
    std::vector<FontUse> fonts;

    static bool sameFace(const QRawFont &a, const QRawFont &b)
    {
        return a.familyName() == b.familyName() && a.styleName() == b.styleName() && a.weight() == b.weight() && a.style() == b.style();
    }

    Face &faceOf(const QRawFont &raw)
    {
        for (const auto &face : faces) {
            if (sameFace(face->raw, raw))
                return *face;
        }
        auto face = std::make_unique<Face>();
        face->index = int(faces.size());
        face->raw = raw;
        face->program = TrueTypeFont::load(raw);
        if (face->program)
            face->used.assign(size_t(face->program->glyphCount()), false);
        face->charGlyph.assign(0x180, -1);
        faces.push_back(std::move(face));
        return *faces.back();
    }

    static int glyphCount(const QString &text, const QFont &font)
    {
        QTextLayout layout(text, font);
        layout.beginLayout();
        layout.createLine();
        layout.endLayout();
        int count = 0;
        for (const QGlyphRun &run : layout.glyphRuns())
            count += int(run.glyphIndexes().size());
        return count;
    }

    void addFont(const Font &font)
    {
        FontUse use;
        use.font = font;
        use.qfont = makeQFont(font, kShapePixels);
        const QRawFont raw = QRawFont::fromFont(use.qfont);
        const size_t known = faces.size();
        use.face = &faceOf(raw);
        if (faces.size() > known) {
            for (const char *pair : {"ff", "fi", "fl"}) {
                if (glyphCount(QLatin1String(pair), use.qfont) != 2)
                    use.face->ligatures = true;
            }
        }
        const double perPixel = 1.0 / kShapePixels; // points per pixel, per point of size
        use.underline = raw.underlinePosition() * perPixel;
        use.thickness = raw.lineThickness() * perPixel;
        use.strikeOut = -raw.ascent() / 3.0 * perPixel;
        use.size = qMax(1.0, std::round(font.size * kDevicePixelsPerPoint)) / kDevicePixelsPerPoint;
        fonts.push_back(use);
    }
};

} // namespace

struct PdfWriter::Private
{
    explicit Private(QIODevice &device_)
        : device(device_)
    {
    }

    QIODevice &device;
    QString title;
    bool titleSet = false;
    QString creator = QStringLiteral("Kevra");

    // Output: only the worker writes while pages are written, the calling
    // thread before and after.
    qint64 position = 0;
    bool deviceFailed = false;
    QString deviceError;
    std::vector<qint64> offsets {0, 0, 0, 0, 0}; // by object number; 0 unused
    std::vector<int> pageObjects;
    double pageWidth = 0, pageHeight = 0; // points

    FontSet fonts;

    // The queue between the two threads.
    std::mutex mutex;
    std::condition_variable changed;
    std::deque<Job> queue;
    bool closed = false;
    bool finishWhenClosed = false; // the pages are all there: end the document
    bool workerFailed = false;
    std::exception_ptr workerError;

    void put(const char *data, qint64 length)
    {
        if (deviceFailed)
            return;
        const qint64 written = device.write(data, length);
        if (written != length) {
            deviceFailed = true;
            deviceError = device.errorString();
            return;
        }
        position += length;
    }
    void put(const QByteArray &data) { put(data.constData(), data.size()); }

    int newObject()
    {
        offsets.push_back(0);
        return int(offsets.size() - 1);
    }
    void beginObject(int number)
    {
        offsets[size_t(number)] = position;
        QByteArray head;
        Out(head) << number << " 0 obj\n";
        put(head);
    }
    void writeObject(int number, const QByteArray &body)
    {
        beginObject(number);
        put(body);
        put("\nendobj\n", 8);
    }
    void writeStream(int number, const QByteArray &data, const QByteArray &extra = QByteArray())
    {
        writeStream(number, data.constData(), size_t(data.size()), kCompression, extra);
    }
    void writeStream(int number, const char *data, size_t size, int level, const QByteArray &extra = QByteArray())
    {
        const QByteArray packed = qCompress(reinterpret_cast<const uchar *>(data), qsizetype(size), level);
        // qCompress puts the length before the zlib stream.
        const qint64 length = qMax<qint64>(0, packed.size() - 4);
        QByteArray head;
        Out(head) << "<< /Length " << length << " /Filter /FlateDecode" << extra << " >>\nstream\n";
        beginObject(number);
        put(head);
        put(packed.constData() + 4, length);
        put("\nendstream\nendobj\n", 18);
    }

    // The content stream of the page being written, and the glyph codes of
    // one of its texts; kept from page to page.
    Content content;
    Content codes;
    std::vector<Item> items;

    void buildContent(const std::vector<Item> &pageItems);
    void writePage(const Job &job);
    void workerLoop();
    void writeFonts();
    void finish();
};

namespace {

// Builds one page's content stream. Coordinates go from micrometres from the
// top-left corner to points from the bottom-left corner, in whole
// thousandths of a point. Inside a text object each text moves from the one
// before (Td), so a row of texts on one baseline repeats no coordinate.
class ContentBuilder
{
public:
    ContentBuilder(FontSet &fonts, Content &data, Content &codes, double pageHeight)
        : w(fonts)
        , out(data)
        , glyphs(codes)
        , height(pageHeight)
    {
    }

    double px(double microns) const { return microns * kPointsPerMicron; }
    double py(double microns) const { return height - microns * kPointsPerMicron; }

    void item(const Item &item)
    {
        switch (item.kind) {
        case DrawItem::Kind::Text:
            if (item.text.isEmpty() || size_t(item.font) >= w.fonts.size())
                break;
            if (item.clipped) {
                endText();
                const State saved = state;
                out.add("q ");
                out.num(px(item.clip.left));
                out.num(py(item.clip.bottom()));
                out.num(px(item.clip.width));
                out.num(item.clip.height * kPointsPerMicron);
                out.add("re W n\n");
                text(item);
                endText();
                out.add("Q\n");
                state = saved;
            } else {
                text(item);
            }
            break;
        case DrawItem::Kind::Line:
            if (qAlpha(item.color) == 0)
                break;
            endText();
            stroke(item.color, item.pen);
            out.num(px(item.x));
            out.num(py(item.y));
            out.add("m ");
            out.num(px(item.x2));
            out.num(py(item.y2));
            out.add("l S\n");
            break;
        case DrawItem::Kind::Rect: {
            endText();
            const double x = px(item.x);
            const double y = py(item.y + item.y2);
            const double width = px(item.x2);
            const double height_ = item.y2 * kPointsPerMicron;
            if (qAlpha(item.fill) > 0) {
                fill(item.fill);
                rect(x, y, width, height_);
                out.add("re f\n");
            }
            if (item.pen > 0 && qAlpha(item.color) > 0) {
                stroke(item.color, item.pen);
                rect(x, y, width, height_);
                out.add("re S\n");
            }
            break;
        }
        }
    }

    void endText()
    {
        if (inText) {
            out.add("ET\n");
            inText = false;
        }
        // Decorations and outlines of the texts just written.
        for (const Decoration &d : decorations) {
            fill(d.color);
            rect(d.x, d.y, d.width, d.height);
            out.add("re f\n");
        }
        decorations.clear();
        for (const Outline &o : outlines) {
            fill(o.color);
            path(o.path);
            out.add("f\n");
        }
        outlines.clear();
    }

private:
    struct State
    {
        const Face *face = nullptr;
        double size = -1;
        QRgb fill = 0xff000000;
        QRgb stroke = 0xff000000;
        Microns pen = -1;
    };
    struct Decoration
    {
        double x, y, width, height;
        QRgb color;
    };
    struct Outline
    {
        QPainterPath path; // in points, from the page's bottom-left corner
        QRgb color;
    };

    void rect(double x, double y, double width, double height_)
    {
        out.num(x);
        out.num(y);
        out.num(width);
        out.num(height_);
    }

    void colour(QRgb c)
    {
        out.num(qRed(c) / 255.0);
        out.num(qGreen(c) / 255.0);
        out.num(qBlue(c) / 255.0);
    }

    void fill(QRgb c)
    {
        c |= 0xff000000;
        if (state.fill != c) {
            colour(c);
            out.add("rg\n");
            state.fill = c;
        }
    }

    void stroke(QRgb c, Microns pen)
    {
        c |= 0xff000000;
        if (state.stroke != c) {
            colour(c);
            out.add("RG\n");
            state.stroke = c;
        }
        if (state.pen != pen) {
            out.num(pen * kPointsPerMicron);
            out.add("w\n");
            state.pen = pen;
        }
    }

    void beginText()
    {
        if (!inText) {
            out.add("BT\n");
            inText = true;
            lineX = lineY = 0; // a text object starts at the origin
        }
    }

    // Moves to the start of a text, given in thousandths of a point.
    void moveTo(qint64 x, qint64 y)
    {
        out.fixed(x - lineX);
        out.fixed(y - lineY);
        out.add("Td ");
        lineX = x;
        lineY = y;
    }

    void setFont(const Face &face, double size)
    {
        if (state.face != &face || state.size != size) {
            out.add("/F");
            out.integer(face.index);
            out.add(' ');
            out.num(size);
            out.add("Tf\n");
            state.face = &face;
            state.size = size;
        }
    }

    void path(const QPainterPath &p)
    {
        for (int i = 0; i < p.elementCount(); ++i) {
            const QPainterPath::Element e = p.elementAt(i);
            switch (e.type) {
            case QPainterPath::MoveToElement:
                out.num(e.x);
                out.num(e.y);
                out.add("m\n");
                break;
            case QPainterPath::LineToElement:
                out.num(e.x);
                out.num(e.y);
                out.add("l\n");
                break;
            case QPainterPath::CurveToElement: {
                const QPainterPath::Element c2 = p.elementAt(i + 1);
                const QPainterPath::Element end = p.elementAt(i + 2);
                for (double v : {e.x, e.y, c2.x, c2.y, end.x, end.y})
                    out.num(v);
                out.add("c\n");
                i += 2;
                break;
            }
            case QPainterPath::CurveToDataElement:
                break;
            }
        }
    }

    // Whether every character is drawn by its own glyph at its own advance:
    // then the glyphs come from the face's character table, and codes holds
    // them as a literal string's bytes. width: in points per point of size.
    bool simpleGlyphs(QStringView text, Face &face, Content &codes, double &width)
    {
        if (!face.program)
            return false;
        const char16_t *chars = reinterpret_cast<const char16_t *>(text.utf16());
        const qsizetype length = text.size();
        qint64 units = 0;
        codes.clear();
        char *p = codes.reserve(size_t(length) * kGlyphCodeBytes);
        for (qsizetype i = 0; i < length; ++i) {
            const char16_t c = chars[i];
            if (!tableable(c))
                return false;
            if (face.ligatures && c == u'f' && i + 1 < length && (chars[i + 1] == u'f' || chars[i + 1] == u'i' || chars[i + 1] == u'l'))
                return false;
            qint32 &glyph = face.charGlyph[c];
            if (glyph < 0) {
                quint32 index = 0;
                int count = 1;
                const QChar qc(c);
                if (!face.raw.glyphIndexesForChars(&qc, 1, &index, &count) || count != 1 || index >= face.used.size())
                    index = 0;
                glyph = qint32(index);
            }
            if (glyph == 0)
                return false; // not in the face: shaping finds the font that has it
            if (!face.used[size_t(glyph)]) {
                face.used[size_t(glyph)] = true;
                face.unicode.insert(quint32(glyph), QString(QChar(c)));
            }
            units += face.program->advance(quint32(glyph));
            p = glyphCode(p, quint32(glyph));
        }
        codes.commit(p);
        width = double(units) / face.program->unitsPerEm();
        return true;
    }

    void text(const Item &item)
    {
        const FontUse &use = w.fonts[item.font];
        const double size = use.size;
        const double x = px(item.x);
        const double y = py(item.y);
        double width = 0; // points
        if (simpleGlyphs(item.text, *use.face, glyphs, width)) {
            beginText();
            setFont(*use.face, size);
            fill(item.color);
            moveTo(std::llround(x * 1000.0), std::llround(y * 1000.0));
            out.add('(');
            out.add(glyphs.data(), glyphs.size());
            out.add(") Tj\n");
            width *= size;
        } else {
            width = shapedText(item, use, x, y);
        }
        const unsigned style = use.font.style;
        if (style & (Underline | StrikeOut)) {
            const double thickness = qMax(use.thickness * size, 0.01);
            if (style & Underline)
                decorations.push_back({x, y - use.underline * size - thickness / 2, width, thickness, item.color});
            if (style & StrikeOut)
                decorations.push_back({x, y - use.strikeOut * size - thickness / 2, width, thickness, item.color});
        }
    }

    // Texts the character table does not cover: shaped as QPainter shapes
    // them (ligatures, marks, characters from other fonts), glyph by glyph.
    // Returns the text's width in points.
    double shapedText(const Item &item, const FontUse &use, double x, double y)
    {
        const double size = use.size;
        QTextLayout layout(item.text.toString(), use.qfont);
        QTextOption option;
        option.setWrapMode(QTextOption::NoWrap);
        option.setUseDesignMetrics(true);
        layout.setTextOption(option);
        layout.beginLayout();
        QTextLine line = layout.createLine();
        line.setLineWidth(1e9);
        layout.endLayout();
        const double baseline = line.ascent();
        const double scale = size / kShapePixels; // points per pixel

        // The characters each glyph stands for, for the ToUnicode maps.
        QHash<QPair<const Face *, quint32>, QString> texts;
        for (int i = 0; i < item.text.size(); ++i) {
            for (const QGlyphRun &run : layout.glyphRuns(i, 1)) {
                const Face &face = w.faceOf(run.rawFont());
                for (quint32 glyph : run.glyphIndexes())
                    texts[qMakePair(&face, glyph)].append(item.text.at(i));
            }
        }

        for (const QGlyphRun &run : layout.glyphRuns()) {
            const QRawFont raw = run.rawFont();
            Face &face = w.faceOf(raw);
            const double runSize = size * raw.pixelSize() / kShapePixels;
            const QList<quint32> glyphs = run.glyphIndexes();
            const QList<QPointF> positions = run.positions();
            for (qsizetype k = 0; k < glyphs.size() && k < positions.size(); ++k) {
                const quint32 glyph = glyphs[k];
                const double gx = x + positions[k].x() * scale;
                const double gy = y - (positions[k].y() - baseline) * scale;
                if (!face.program) {
                    QPainterPath outline = raw.pathForGlyph(glyph);
                    QTransform toPage(scale, 0, 0, -scale, gx, gy);
                    outlines.push_back({toPage.map(outline), item.color});
                    continue;
                }
                if (glyph >= face.used.size())
                    continue;
                if (!face.used[glyph]) {
                    face.used[glyph] = true;
                    face.unicode.insert(glyph, texts.value(qMakePair(static_cast<const Face *>(&face), glyph)));
                }
                beginText();
                setFont(face, runSize);
                fill(item.color);
                moveTo(std::llround(gx * 1000.0), std::llround(gy * 1000.0));
                char *p = out.reserve(kGlyphCodeBytes + 6);
                *p++ = '(';
                p = glyphCode(p, glyph);
                std::memcpy(p, ") Tj\n", 5);
                out.commit(p + 5);
            }
        }
        return line.naturalTextWidth() * scale;
    }

    FontSet &w;
    Content &out;
    Content &glyphs; // the glyph codes of the text at hand
    double height;
    bool inText = false;
    qint64 lineX = 0, lineY = 0; // where the last text started, in thousandths
    State state;
    std::vector<Decoration> decorations;
    std::vector<Outline> outlines;
};

} // namespace

void PdfWriter::Private::buildContent(const std::vector<Item> &pageItems)
{
    content.clear();
    ContentBuilder builder(fonts, content, codes, pageHeight);
    content.add("0 J 0 j\n"); // flat line ends, mitred corners
    for (const Item &item : pageItems)
        builder.item(item);
    builder.endText();
}

void PdfWriter::Private::writePage(const Job &job)
{
    for (const Font &font : job.newFonts)
        fonts.addFont(font);
    readItems(job.items, items);
    buildContent(items);
    const int contentObject = newObject();
    writeStream(contentObject, content.data(), content.size(), kPageCompression);
    const int pageObject = newObject();
    QByteArray page;
    Out(page) << "<< /Type /Page /Parent " << kPageTree << " 0 R /Resources " << kResources
              << " 0 R /MediaBox [0 0 " << pageWidth << ' ' << pageHeight << "] /Contents " << contentObject << " 0 R >>";
    writeObject(pageObject, page);
    pageObjects.push_back(pageObject);
}

void PdfWriter::Private::workerLoop()
{
    // The fonts are Qt objects of this thread (its font cache): they are
    // made, used and let go here, the document's end written here too.
    try {
        for (;;) {
            Job job;
            {
                std::unique_lock<std::mutex> lock(mutex);
                changed.wait(lock, [&] { return !queue.empty() || closed; });
                if (queue.empty())
                    break;
                job = std::move(queue.front());
                queue.pop_front();
            }
            changed.notify_all();
            writePage(job);
            if (deviceFailed)
                break;
        }
        bool complete = false;
        {
            std::lock_guard<std::mutex> lock(mutex);
            complete = closed && queue.empty() && finishWhenClosed && !deviceFailed;
        }
        if (complete)
            finish();
    } catch (...) {
        std::lock_guard<std::mutex> lock(mutex);
        workerError = std::current_exception();
    }
    fonts = FontSet();
    std::lock_guard<std::mutex> lock(mutex);
    if (workerError || deviceFailed) {
        workerFailed = true;
        queue.clear();
    }
    changed.notify_all();
}

void PdfWriter::Private::writeFonts()
{
    QByteArray fontList;
    Out list(fontList);
    for (const auto &face : fonts.faces) {
        if (!face->program)
            continue;
        const TrueTypeFont &program = *face->program;
        // The subset's tag: six capitals from the glyphs it holds.
        size_t hash = qHash(face->index);
        for (size_t g = 0; g < face->used.size(); ++g) {
            if (face->used[g])
                hash = hash * 31 + g;
        }
        QByteArray name;
        for (int i = 0; i < 6; ++i) {
            name.append(char('A' + hash % 26));
            hash /= 26;
        }
        name.append('+');
        QByteArray postScript = program.postScriptName();
        if (postScript.isEmpty())
            postScript = (face->raw.familyName() + QLatin1Char('-') + face->raw.styleName()).toLatin1();
        for (char c : postScript) {
            if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_')
                name.append(c);
        }

        const int type0 = newObject();
        const int cidFont = newObject();
        const int descriptor = newObject();
        const int file = newObject();
        const int toUnicode = newObject();
        list << "/F" << face->index << ' ' << type0 << " 0 R ";

        QByteArray body;
        Out(body) << "<< /Type /Font /Subtype /Type0 /BaseFont /" << name
                  << " /Encoding /Identity-H /DescendantFonts [" << cidFont << " 0 R] /ToUnicode " << toUnicode
                  << " 0 R >>";
        writeObject(type0, body);

        const double perUnit = 1000.0 / program.unitsPerEm();
        QByteArray widths;
        Out w(widths);
        for (size_t g = 0; g < face->used.size();) {
            if (!face->used[g]) {
                ++g;
                continue;
            }
            w << qint64(g) << " [";
            for (; g < face->used.size() && face->used[g]; ++g)
                w.num(program.advance(quint32(g)) * perUnit);
            w << "] ";
        }
        body.clear();
        Out(body) << "<< /Type /Font /Subtype /CIDFontType2 /BaseFont /" << name
                  << " /CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 >> /FontDescriptor "
                  << descriptor << " 0 R /CIDToGIDMap /Identity /DW 0 /W [" << widths << "] >>";
        writeObject(cidFont, body);

        int flags = 4; // symbolic: glyphs are named by id, not by a standard encoding
        if (program.fixedPitch())
            flags |= 1;
        if (program.italicAngle() != 0 || face->raw.style() != QFont::StyleNormal)
            flags |= 64;
        body.clear();
        Out d(body);
        d << "<< /Type /FontDescriptor /FontName /" << name << " /Flags " << flags << " /FontBBox [";
        d.num(program.xMin() * perUnit).num(program.yMin() * perUnit).num(program.xMax() * perUnit) << program.yMax() * perUnit;
        d << "] /ItalicAngle " << program.italicAngle() << " /Ascent " << program.ascent() * perUnit << " /Descent "
          << program.descent() * perUnit << " /CapHeight " << program.capHeight() * perUnit << " /StemV "
          << (face->raw.weight() >= QFont::Bold ? 120 : 80) << " /FontFile2 " << file << " 0 R >>";
        writeObject(descriptor, body);

        const QByteArray subset = program.subset(face->used);
        QByteArray extra;
        Out(extra) << " /Length1 " << qint64(subset.size());
        writeStream(file, subset, extra);

        QByteArray cmap;
        Out c(cmap);
        c << "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n"
             "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
             "/CMapName /Adobe-Identity-UCS def\n/CMapType 2 def\n"
             "1 begincodespacerange\n<0000> <FFFF>\nendcodespacerange\n";
        std::vector<quint32> mapped;
        for (auto it = face->unicode.cbegin(); it != face->unicode.cend(); ++it) {
            if (!it.value().isEmpty())
                mapped.push_back(it.key());
        }
        std::sort(mapped.begin(), mapped.end());
        for (size_t start = 0; start < mapped.size(); start += 100) {
            const size_t end = qMin(mapped.size(), start + 100);
            c << qint64(end - start) << " beginbfchar\n";
            for (size_t i = start; i < end; ++i) {
                c << '<';
                c.hex4(mapped[i]);
                c << "> <" << hexUtf16(face->unicode.value(mapped[i])) << ">\n";
            }
            c << "endbfchar\n";
        }
        c << "endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n";
        writeStream(toUnicode, cmap);
    }
    QByteArray resources;
    Out(resources) << "<< /Font << " << fontList << ">> /ProcSet [/PDF /Text] >>";
    writeObject(kResources, resources);
}

void PdfWriter::Private::finish()
{
    if (pageObjects.empty())
        writePage(Job {}); // a document has at least one page
    writeFonts();

    QByteArray tree;
    Out t(tree);
    t << "<< /Type /Pages /Kids [";
    for (int page : pageObjects)
        t << page << " 0 R ";
    t << "] /Count " << qint64(pageObjects.size()) << " >>";
    writeObject(kPageTree, tree);

    QByteArray catalog;
    Out(catalog) << "<< /Type /Catalog /Pages " << kPageTree << " 0 R >>";
    writeObject(kCatalog, catalog);

    const QDateTime now = QDateTime::currentDateTime();
    const int offset = now.offsetFromUtc() / 60;
    QByteArray date = now.toString(QStringLiteral("yyyyMMddHHmmss")).toLatin1();
    date += offset >= 0 ? '+' : '-';
    date += QByteArray::number(qAbs(offset) / 60).rightJustified(2, '0') + '\'' + QByteArray::number(qAbs(offset) % 60).rightJustified(2, '0') + '\'';
    QByteArray info;
    Out(info) << "<< /Title " << infoString(title) << " /Creator " << infoString(creator) << " /Producer "
              << infoString(QStringLiteral("Kevra")) << " /CreationDate (D:" << date << ") >>";
    writeObject(kInfo, info);

    const qint64 xref = position;
    QByteArray table;
    Out x(table);
    x << "xref\n0 " << qint64(offsets.size()) << "\n0000000000 65535 f \n";
    for (size_t i = 1; i < offsets.size(); ++i)
        x << QByteArray::number(offsets[i]).rightJustified(10, '0') << " 00000 n \n";
    x << "trailer\n<< /Size " << qint64(offsets.size()) << " /Root " << kCatalog << " 0 R /Info " << kInfo
      << " 0 R >>\nstartxref\n"
      << xref << "\n%%EOF\n";
    put(table);
}

PdfWriter::PdfWriter(QIODevice &device)
    : d(std::make_unique<Private>(device))
{
}

PdfWriter::~PdfWriter() = default;

void PdfWriter::setTitle(const QString &title)
{
    d->title = title;
    d->titleSet = true;
}

void PdfWriter::setCreator(const QString &creator)
{
    d->creator = creator;
}

bool PdfWriter::write(PageSource &source, int fromPage, int toPage, const Progress &progress)
{
    fromPage = qMax(1, fromPage);
    if (!d->titleSet)
        d->title = source.documentName();
    // The paper in whole points, as the printer and Qt's PDF engine take it.
    const PageFormat format = source.pageFormat();
    const double w = toMm(format.landscape ? format.height : format.width);
    const double h = toMm(format.landscape ? format.width : format.height);
    const QPageLayout layout(QPageSize(QSizeF(w, h), QPageSize::Millimeter, QString(), QPageSize::ExactMatch),
                             format.landscape ? QPageLayout::Landscape : QPageLayout::Portrait, QMarginsF());
    const QRect paper = layout.fullRectPoints();
    d->pageWidth = paper.width();
    d->pageHeight = paper.height();
    d->put("%PDF-1.4\n%\xe2\xe3\xcf\xd3\n", 15);

    std::thread worker([this] { d->workerLoop(); });
    bool stopped = false;
    std::exception_ptr failure;
    try {
        int fontsSeen = 0;
        for (int number = fromPage; toPage <= 0 || number <= toPage; ++number) {
            const Page *page = source.page(number - 1);
            if (!page)
                break;
            Job job;
            job.items = page->items;
            job.store = page->store;
            job.earlierStore = page->earlierStore;
            const FontTable &fonts = source.fonts();
            for (; fontsSeen < fonts.count(); ++fontsSeen)
                job.newFonts.push_back(fonts.at(fontsSeen));
            source.releasePagesBefore(number);
            {
                std::unique_lock<std::mutex> lock(d->mutex);
                d->changed.wait(lock, [&] { return d->queue.size() < kQueuedPages || d->workerFailed; });
                if (d->workerFailed)
                    break;
                d->queue.push_back(std::move(job));
            }
            d->changed.notify_all();
            if (progress && !progress(number)) {
                stopped = true;
                break;
            }
        }
    } catch (...) {
        failure = std::current_exception();
    }
    {
        std::lock_guard<std::mutex> lock(d->mutex);
        d->closed = true;
        d->finishWhenClosed = !failure && !stopped;
        if (!d->finishWhenClosed)
            d->queue.clear();
    }
    d->changed.notify_all();
    worker.join();

    if (failure)
        std::rethrow_exception(failure);
    if (d->workerError)
        std::rethrow_exception(d->workerError);
    if (d->deviceFailed)
        throw core::FileWriteError(QStringLiteral("O arquivo PDF não pôde ser gravado: %1").arg(d->deviceError));
    if (stopped)
        return false;
    return true;
}

} // namespace report
