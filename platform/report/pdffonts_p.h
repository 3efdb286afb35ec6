#pragma once

// The fonts of a PDF the report engine writes: each face of a font file is
// embedded once, as a TrueType subset of the glyphs its pages used, with a
// ToUnicode map so that the text stays extractable; a face Qt cannot hand
// over as a TrueType program is drawn as outlines. Internal to the PDF
// writer.

#include "report/font.h"
#include "report/fontsubset.h"
#include "report/pdfobjects_p.h"

#include <QFont>
#include <QHash>
#include <QRawFont>

#include <memory>
#include <vector>

namespace report::pdf {

// Texts that need shaping are laid out at this pixel size, where one pixel
// is a thousandth of the font's size.
constexpr double kShapePixels = 1000.0;
// Texts are set at the size a 1200 dpi device gives their fonts (whole
// device pixels), as QPainter sets them on a PDF, so pages read back the
// same as those painted by Qt's PDF engine.
constexpr double kDevicePixelsPerPoint = 1200.0 / 72.0;

// Whether a character is looked up once in a face's table of common
// characters.
inline bool tableable(char16_t c)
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

    Face &faceOf(const QRawFont &raw);
    // The next font of the document's font table.
    void addFont(const Font &font);
};

// Writes the fonts' objects (for each face used: the Type 0 font, its CID
// font, descriptor, subset program and ToUnicode map) and the shared
// resources naming them.
void writeFonts(const FontSet &fonts, ObjectWriter &objects);

} // namespace report::pdf
