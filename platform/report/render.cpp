#include "report/render.h"

#include <QHash>
#include <QPaintDevice>
#include <QPainter>
#include <QPen>

namespace report {

void renderPage(QPainter &painter, const Page &page, const FontTable &fonts, QPointF origin, double pixelsPerMm,
                double minimumPen)
{
    const double scale = pixelsPerMm / kMicronsPerMm; // device pixels per micrometre
    auto px = [&](Microns x) { return origin.x() + x * scale; };
    auto py = [&](Microns y) { return origin.y() + y * scale; };

    // Fonts are sized in device pixels; QFont takes points at the device's
    // logical resolution, so convert through it for exact sizes.
    const double dpi = painter.device() ? painter.device()->logicalDpiY() : 72.0;
    QHash<int, QFont> qfonts;
    auto fontFor = [&](int index) -> const QFont & {
        auto it = qfonts.find(index);
        if (it == qfonts.end()) {
            const Font &f = fonts.at(index);
            QFont q = makeQFont(f, 12);
            const double pixels = f.size * kMicronsPerPoint * scale;
            q.setPointSizeF(qMax(0.01, pixels * 72.0 / dpi));
            it = qfonts.insert(index, q);
        }
        return *it;
    };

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
            painter.drawText(QPointF(px(item.x), py(item.y)),
                             QString::fromRawData(reinterpret_cast<const QChar *>(text.utf16()), text.size()));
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
