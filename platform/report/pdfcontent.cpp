#include "report/pdfcontent_p.h"

#include <QGlyphRun>
#include <QPainterPath>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace report::pdf {

// The one place that reads a generated page's items (on the worker thread).
void readItems(const std::vector<DrawItem> &page, std::vector<Item> &items)
{
    items.clear();
    items.reserve(page.size());
    for (const DrawItem &d : page)
        items.push_back(Item {d.kind, d.font, d.clipped, d.x, d.y, d.x2(), d.y2(), d.pen(), d.color(), d.fill(),
                              d.clipped ? d.clip() : MicronRect(), d.text()});
}

namespace {

constexpr double kPointsPerMicron = 72.0 / 25400.0;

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

void buildPageContent(FontSet &fonts, const std::vector<Item> &items, Content &content, Content &codes,
                      double pageHeight)
{
    content.clear();
    ContentBuilder builder(fonts, content, codes, pageHeight);
    content.add("0 J 0 j\n"); // flat line ends, mitred corners
    for (const Item &item : items)
        builder.item(item);
    builder.endText();
}

} // namespace report::pdf
