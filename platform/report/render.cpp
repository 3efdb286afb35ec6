#include "report/render.h"

#include <QHash>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QPen>

namespace report {

void renderPage(QPainter &painter, const Page &page, const FontTable &fonts, QPointF origin, double pixelsPerMm,
                double minimumPen)
{
    const double scale = pixelsPerMm / kMicronsPerMm; // device pixels per micrometre
    auto px = [&](Microns x) { return origin.x() + x * scale; };
    auto py = [&](Microns y) { return origin.y() + y * scale; };

    // On pixel devices (screens, images) texts are drawn at the size they
    // were measured at and scaled down: a font sized for the device snaps to
    // whole pixels at screen zooms and runs wider or narrower than the page
    // laid it out, so a right-aligned label lost its last character to its
    // clip box. Vector devices (printers, PDF) take the fractional size.
    const bool pixelDevice = painter.paintEngine() && painter.paintEngine()->type() == QPaintEngine::Raster;
    constexpr double kDrawPixels = 1000.0; // TextMetrics' measuring size
    const double dpi = painter.device() ? painter.device()->logicalDpiY() : 72.0;
    QHash<int, QFont> qfonts;
    auto fontFor = [&](int index) -> const QFont & {
        auto it = qfonts.find(index);
        if (it == qfonts.end()) {
            const Font &f = fonts.at(index);
            if (pixelDevice) {
                it = qfonts.insert(index, makeQFont(f, kDrawPixels));
            } else {
                // Sized in device pixels through the device's resolution.
                QFont q = makeQFont(f, 12);
                const double pixels = f.size * kMicronsPerPoint * scale;
                q.setPointSizeF(qMax(0.01, pixels * 72.0 / dpi));
                it = qfonts.insert(index, q);
            }
        }
        return *it;
    };
    auto textScale = [&](int index) { return fonts.at(index).size * kMicronsPerPoint * scale / kDrawPixels; };

    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    for (const DrawItem &item : page.items) {
        switch (item.kind) {
        case DrawItem::Kind::Text: {
            const QStringView text = item.text();
            if (text.isEmpty())
                break;
            if (item.clipped) {
                const MicronRect clip = item.clip();
                painter.save();
                painter.setClipRect(QRectF(px(clip.left), py(clip.top), clip.width * scale, clip.height * scale));
            }
            painter.setFont(fontFor(item.font));
            painter.setPen(QColor::fromRgba(item.color()));
            // The store outlives the painting: no copy of the text.
            const QString shown = QString::fromRawData(reinterpret_cast<const QChar *>(text.utf16()), text.size());
            if (pixelDevice) {
                painter.save();
                painter.translate(px(item.x), py(item.y));
                const double k = textScale(item.font);
                painter.scale(k, k);
                painter.drawText(QPointF(0, 0), shown);
                painter.restore();
            } else {
                painter.drawText(QPointF(px(item.x), py(item.y)), shown);
            }
            if (item.clipped)
                painter.restore();
            break;
        }
        case DrawItem::Kind::Line: {
            QPen pen(QColor::fromRgba(item.color()));
            pen.setWidthF(qMax(item.pen() * scale, minimumPen));
            pen.setCapStyle(Qt::FlatCap);
            painter.setPen(pen);
            painter.drawLine(QPointF(px(item.x), py(item.y)), QPointF(px(item.x2()), py(item.y2())));
            break;
        }
        case DrawItem::Kind::Rect: {
            const QRectF rect(px(item.x), py(item.y), item.x2() * scale, item.y2() * scale);
            if (qAlpha(item.fill()) > 0)
                painter.fillRect(rect, QColor::fromRgba(item.fill()));
            if (item.pen() > 0) {
                QPen pen(QColor::fromRgba(item.color()));
                pen.setWidthF(qMax(item.pen() * scale, minimumPen));
                pen.setJoinStyle(Qt::MiterJoin);
                painter.setPen(pen);
                painter.setBrush(Qt::NoBrush);
                painter.drawRect(rect);
            }
            break;
        }
        }
    }
    painter.restore();
}

} // namespace report
