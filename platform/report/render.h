#pragma once

#include "report/displaylist.h"

#include <QPointF>

class QPainter;

namespace report {

// Draws a page on a painter: `origin` is where the page's top-left corner
// lands in device pixels, `pixelsPerMm` the scale. Pens thinner than
// `minimumPen` device pixels are widened to it (screens use 1).
void renderPage(QPainter &painter, const Page &page, const FontTable &fonts, QPointF origin,
                double pixelsPerMm, double minimumPen = 0);

} // namespace report
