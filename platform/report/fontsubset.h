#pragma once

#include <QByteArray>

#include <memory>
#include <vector>

class QRawFont;

namespace report {

// A TrueType font program as a PDF embeds it: its metrics in font units and
// subsets that keep the glyph ids (so text can name glyphs by their ids in
// the whole font) with the outlines of unused glyphs left empty.
class TrueTypeFont
{
public:
    // The font's tables; nullptr when the font has no TrueType outlines
    // (no "glyf" table, as in fonts with PostScript outlines).
    static std::unique_ptr<TrueTypeFont> load(const QRawFont &font);
    ~TrueTypeFont();

    int unitsPerEm() const { return m_unitsPerEm; }
    int glyphCount() const { return m_glyphCount; }
    // Advance width of a glyph, in font units.
    int advance(quint32 glyph) const;
    int xMin() const { return m_xMin; }
    int yMin() const { return m_yMin; }
    int xMax() const { return m_xMax; }
    int yMax() const { return m_yMax; }
    int ascent() const { return m_ascent; }
    int descent() const { return m_descent; }
    int capHeight() const { return m_capHeight; }
    double italicAngle() const { return m_italicAngle; }
    bool fixedPitch() const { return m_fixedPitch; }
    // The PostScript name ("LiberationSans-Bold"); empty when the font has none.
    QByteArray postScriptName() const { return m_postScriptName; }

    // A font program with the glyphs marked in used (indexed by glyph id;
    // glyph 0 and the parts of composite glyphs come along), every other
    // glyph empty; glyph ids, metrics and hinting tables stay as they are.
    QByteArray subset(std::vector<bool> used) const;

private:
    TrueTypeFont() = default;
    quint32 glyphOffset(quint32 glyph) const;

    QByteArray m_head, m_hhea, m_hmtx, m_maxp, m_loca, m_glyf, m_cvt, m_fpgm, m_prep;
    int m_unitsPerEm = 1000;
    int m_glyphCount = 0;
    int m_metricsCount = 0;
    bool m_longOffsets = false;
    int m_xMin = 0, m_yMin = 0, m_xMax = 0, m_yMax = 0;
    int m_ascent = 0, m_descent = 0, m_capHeight = 0;
    double m_italicAngle = 0;
    bool m_fixedPitch = false;
    QByteArray m_postScriptName;
};

} // namespace report
