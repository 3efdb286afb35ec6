#pragma once

// The PDF device of the report engine: turns one page's display list into
// the page's content stream, the way the screen and the printer paint it
// through render (texts at the positions the engine measured, lines,
// rectangles, clips, colours). Internal to the PDF writer, which hands it
// the pages and writes what it builds.

#include "report/displaylist.h"
#include "report/pdffonts_p.h"
#include "report/pdfobjects_p.h"

#include <QStringView>

#include <vector>

namespace report::pdf {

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

// The one place that reads a generated page's items (on the worker thread).
void readItems(const std::vector<DrawItem> &page, std::vector<Item> &items);

// Builds the content stream of one page of pageHeight points into content
// (codes: a buffer kept from page to page for the glyph codes of a text);
// fonts gains the glyphs the page uses.
void buildPageContent(FontSet &fonts, const std::vector<Item> &items, Content &content, Content &codes,
                      double pageHeight);

} // namespace report::pdf
