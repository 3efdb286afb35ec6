#pragma once

#include "report/font.h"
#include "report/geometry.h"

#include <QRgb>
#include <QString>

#include <memory>
#include <vector>

namespace report {

// One drawing operation of a generated page, in micrometres from the
// page's top-left corner.
struct DrawItem
{
    enum class Kind : quint8 { Text,
                               Line,
                               Rect };

    Kind kind = Kind::Text;
    quint16 font = 0;        // Text: index into the document's font table
    bool clipped = false;    // Text: clip to `clip`
    Microns x = 0;           // Text: start of the text; Line: first point; Rect: left
    Microns y = 0;           // Text: baseline; Line: first point; Rect: top
    Microns x2 = 0;          // Line: second point; Rect: width
    Microns y2 = 0;          // Line: second point; Rect: height
    Microns pen = 0;         // Line, Rect: pen width (0: no outline)
    QRgb color = 0xff000000; // text colour or pen colour
    QRgb fill = 0;           // Rect: fill colour (alpha 0: none)
    MicronRect clip;         // Text: clip box when clipped
    QString text;
};

// A generated page: its number (from 1) and the drawing operations.
struct Page
{
    int number = 0;
    std::vector<DrawItem> items;
};

// The fonts used by a document, shared by all its pages.
class FontTable
{
public:
    quint16 indexOf(const Font &font);
    const Font &at(int index) const { return m_fonts.at(size_t(index)); }
    int count() const { return int(m_fonts.size()); }
    void clear() { m_fonts.clear(); }

private:
    std::vector<Font> m_fonts;
};

// Paper size and orientation of a document as laid out.
struct PageFormat
{
    Microns width = 0; // as printed (landscape: the long side)
    Microns height = 0;
    bool landscape = false;
};

} // namespace report
