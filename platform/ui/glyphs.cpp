#include "ui/glyphs.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace ui {

namespace {

QPixmap draw(Glyph which)
{
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor ink(40, 40, 40);
    const QColor blue(30, 80, 170);
    const QColor green(30, 140, 60);
    const QColor red(190, 40, 40);
    switch (which) {
    case Glyph::Exit: {
        p.setPen(QPen(ink, 1));
        p.setBrush(QColor(200, 160, 100));
        p.drawRect(QRectF(2.5, 1.5, 7, 13));
        p.setBrush(ink);
        p.drawEllipse(QPointF(8, 8.5), 0.8, 0.8);
        p.setPen(QPen(red, 2, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(9, 8), QPointF(14.5, 8));
        p.drawLine(QPointF(12, 5.5), QPointF(14.5, 8));
        p.drawLine(QPointF(12, 10.5), QPointF(14.5, 8));
        break;
    }
    case Glyph::Search:
    case Glyph::Preview: {
        if (which == Glyph::Preview) {
            p.setPen(QPen(ink, 1));
            p.setBrush(Qt::white);
            p.drawRect(QRectF(1.5, 0.5, 10, 13));
        }
        p.setPen(QPen(blue, 2));
        p.setBrush(QColor(220, 235, 255));
        p.drawEllipse(QPointF(6.5, 6.5), 4, 4);
        p.setPen(QPen(ink, 2.5, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(9.5, 9.5), QPointF(14, 14));
        break;
    }
    case Glyph::Details: {
        p.setPen(QPen(ink, 1));
        p.setBrush(Qt::white);
        p.drawRect(QRectF(1.5, 1.5, 13, 13));
        p.setPen(QPen(blue, 1.5));
        for (int y = 5; y <= 12; y += 3)
            p.drawLine(QPointF(4, y), QPointF(12, y));
        break;
    }
    case Glyph::Print: {
        p.setPen(QPen(ink, 1));
        p.setBrush(Qt::white);
        p.drawRect(QRectF(4.5, 1.5, 7, 5));
        p.setBrush(QColor(150, 150, 150));
        p.drawRoundedRect(QRectF(1.5, 6.5, 13, 6), 1, 1);
        p.setBrush(Qt::white);
        p.drawRect(QRectF(4.5, 10.5, 7, 4));
        break;
    }
    case Glyph::Chart: {
        p.setPen(Qt::NoPen);
        p.setBrush(blue);
        p.drawRect(QRectF(2, 8, 3, 6));
        p.setBrush(green);
        p.drawRect(QRectF(6.5, 4, 3, 10));
        p.setBrush(red);
        p.drawRect(QRectF(11, 6, 3, 8));
        p.setPen(QPen(ink, 1));
        p.drawLine(QPointF(1, 14.5), QPointF(15, 14.5));
        break;
    }
    case Glyph::Save: {
        p.setPen(QPen(ink, 1));
        p.setBrush(blue);
        p.drawRect(QRectF(1.5, 1.5, 13, 13));
        p.setBrush(Qt::white);
        p.drawRect(QRectF(4.5, 1.5, 7, 5));
        p.setBrush(QColor(200, 200, 200));
        p.drawRect(QRectF(4.5, 9.5, 7, 5));
        break;
    }
    case Glyph::Folder: {
        p.setPen(QPen(QColor(150, 110, 20), 1));
        p.setBrush(QColor(240, 200, 80));
        QPainterPath path;
        path.moveTo(1.5, 3.5);
        path.lineTo(6, 3.5);
        path.lineTo(7.5, 5);
        path.lineTo(14.5, 5);
        path.lineTo(14.5, 13.5);
        path.lineTo(1.5, 13.5);
        path.closeSubpath();
        p.drawPath(path);
        break;
    }
    case Glyph::First:
    case Glyph::Prior:
    case Glyph::Next:
    case Glyph::Last: {
        p.setPen(Qt::NoPen);
        p.setBrush(ink);
        const bool left = which == Glyph::First || which == Glyph::Prior;
        QPolygonF triangle;
        if (left)
            triangle << QPointF(11, 3) << QPointF(11, 13) << QPointF(5, 8);
        else
            triangle << QPointF(5, 3) << QPointF(5, 13) << QPointF(11, 8);
        p.drawPolygon(triangle);
        if (which == Glyph::First)
            p.drawRect(QRectF(3, 3, 2, 10));
        if (which == Glyph::Last)
            p.drawRect(QRectF(11, 3, 2, 10));
        break;
    }
    case Glyph::Ok:
    case Glyph::SelectAll: {
        p.setPen(QPen(green, 2.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawPolyline(QPolygonF() << QPointF(3, 8.5) << QPointF(6.5, 12) << QPointF(13, 4));
        break;
    }
    case Glyph::Cancel:
    case Glyph::SelectNone: {
        p.setPen(QPen(red, 2.5, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(4, 4), QPointF(12, 12));
        p.drawLine(QPointF(12, 4), QPointF(4, 12));
        break;
    }
    case Glyph::Invert: {
        p.setPen(QPen(blue, 2, Qt::SolidLine, Qt::RoundCap));
        p.drawArc(QRectF(3, 3, 10, 10), 30 * 16, 300 * 16);
        p.setBrush(blue);
        p.setPen(Qt::NoPen);
        p.drawPolygon(QPolygonF() << QPointF(13, 2) << QPointF(13, 7) << QPointF(9, 5));
        break;
    }
    }
    return pixmap;
}

} // namespace

QIcon glyph(Glyph which)
{
    return QIcon(draw(which));
}

} // namespace ui
