/*
 * Gathers the fonts a document draws with and turns them into embedded PDF font objects. addFont
 * takes the fonts one by one and faceOf lets those that share a face share one Face; while pages
 * are built, the faces gain their used glyphs and the texts of these. writeFonts reads what has
 * been gathered, so it has to run after the last page is built. FontUse points to a Face that
 * faces holds by unique_ptr, so the address stays valid as the list grows.
 */
#include "report/pdffonts_p.h"

#include <QGlyphRun>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace report::pdf {

namespace {

bool sameFace(const QRawFont &a, const QRawFont &b)
{
    return a.familyName() == b.familyName() && a.styleName() == b.styleName() && a.weight() == b.weight() && a.style() == b.style();
}

int glyphCount(const QString &text, const QFont &font)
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

} // namespace

Face &FontSet::faceOf(const QRawFont &raw)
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
    // One slot for each code below 0x180, the upper bound in tableable(), so a character accepted
    // there can index the table directly.
    face->charGlyph.assign(0x180, -1);
    faces.push_back(std::move(face));
    return *faces.back();
}

void FontSet::addFont(const Font &font)
{
    FontUse use;
    use.font = font;
    use.qfont = makeQFont(font, kShapePixels);
    const QRawFont raw = QRawFont::fromFont(use.qfont);
    const size_t known = faces.size();
    use.face = &faceOf(raw);
    if (faces.size() > known) {
        for (const char *pair : {"ff", "fi", "fl"}) {
            // Two letters give two glyphs unless the font joins them: "fi" shaped to a single
            // glyph sets the flag. A face already known keeps its answer.
            if (glyphCount(QLatin1String(pair), use.qfont) != 2)
                use.face->ligatures = true;
        }
    }
    const double perPixel = 1.0 / kShapePixels; // points per pixel, per point of size
    use.underline = raw.underlinePosition() * perPixel;
    use.thickness = raw.lineThickness() * perPixel;
    // Offsets count downwards from the baseline, so the minus puts this line above it: an ascent
    // of 900 pixels gives -0.3.
    use.strikeOut = -raw.ascent() / 3.0 * perPixel;
    // Rounds to whole device pixels, at least one: 10 points are 166.67 pixels, become 167 and are
    // set as 10.02 points.
    use.size = qMax(1.0, std::round(font.size * kDevicePixelsPerPoint)) / kDevicePixelsPerPoint;
    fonts.push_back(use);
}

void writeFonts(const FontSet &fonts, ObjectWriter &objects)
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
        // Takes six base-26 digits, lowest first: a hash of 27 would give BBAAAA.
        for (int i = 0; i < 6; ++i) {
            name.append(char('A' + hash % 26));
            hash /= 26;
        }
        name.append('+');
        QByteArray postScript = program.postScriptName();
        if (postScript.isEmpty())
            postScript = (face->raw.familyName() + QLatin1Char('-') + face->raw.styleName()).toLatin1();
        // Keeps only characters that need no escaping in a PDF name; a space would end it. Some
        // Sans-Bold becomes SomeSans-Bold.
        for (char c : postScript) {
            if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_')
                name.append(c);
        }

        // The numbers are taken before anything is written because the objects refer to each
        // other, the first one already to cidFont and toUnicode.
        const int type0 = objects.newObject();
        const int cidFont = objects.newObject();
        const int descriptor = objects.newObject();
        const int file = objects.newObject();
        const int toUnicode = objects.newObject();
        list << "/F" << face->index << ' ' << type0 << " 0 R ";

        QByteArray body;
        Out(body) << "<< /Type /Font /Subtype /Type0 /BaseFont /" << name
                  << " /Encoding /Identity-H /DescendantFonts [" << cidFont << " 0 R] /ToUnicode " << toUnicode
                  << " 0 R >>";
        objects.writeObject(type0, body);

        // PDF gives glyph widths in thousandths of the em: at 2048 units per em, an advance of
        // 1024 is written as 500.
        const double perUnit = 1000.0 / program.unitsPerEm();
        QByteArray widths;
        Out w(widths);
        // Each run of neighbouring used glyphs becomes one entry: glyphs 3, 4 and 7 give 3 [w3 w4
        // ] 7 [w7 ]. The inner loop moves g past the run, so the outer one has no step.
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
        objects.writeObject(cidFont, body);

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
        objects.writeObject(descriptor, body);

        const QByteArray subset = program.subset(face->used);
        QByteArray extra;
        // /Length1 is the size of the font program before compression; writeStream adds the
        // compressed /Length itself.
        Out(extra) << " /Length1 " << qint64(subset.size());
        objects.writeStream(file, subset, extra);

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
        // A bfchar block may hold at most 100 entries, so 250 glyphs go out as 100, 100 and 50.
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
        objects.writeStream(toUnicode, cmap);
    }
    QByteArray resources;
    // Pages refer to this object by its fixed number, so it is written even when the font list is
    // empty.
    Out(resources) << "<< /Font << " << fontList << ">> /ProcSet [/PDF /Text] >>";
    objects.writeObject(kResources, resources);
}

} // namespace report::pdf
