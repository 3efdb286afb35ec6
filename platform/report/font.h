#pragma once

#include <QColor>
#include <QFont>
#include <QString>

namespace report {

enum FontStyle : unsigned {
    Regular = 0,
    Bold = 1,
    Italic = 2,
    Underline = 4,
    StrikeOut = 8,
};

// A report font: family as designed ("Arial"), size in points, style flags
// and colour.
struct Font
{
    QString family = QStringLiteral("Arial");
    double size = 10.0;
    unsigned style = Regular;
    QColor color = Qt::black;

    Font() = default;
    Font(const QString &family_, double size_, unsigned style_ = Regular, QColor color_ = Qt::black)
        : family(family_)
        , size(size_)
        , style(style_)
        , color(color_)
    {
    }

    bool bold() const { return style & Bold; }
    bool italic() const { return style & Italic; }

    friend bool operator==(const Font &a, const Font &b)
    {
        return a.family == b.family && a.size == b.size && a.style == b.style && a.color == b.color;
    }
};

// The installed family that stands in for a designed one: the common
// Windows faces map to their metric-compatible Liberation fonts.
QString resolveFontFamily(const QString &family);

// A QFont for the family and style at the given pixel size, with kerning off
// and no hinting, so advances scale linearly with the size.
QFont makeQFont(const Font &font, double pixelSize);

// A number no font table, store of texts or text measurer of this process
// had before: what the engine caches on its elements remembers the object
// it came from by it, since a new object may take a freed one's address.
quint64 newEngineIdentity();

} // namespace report
