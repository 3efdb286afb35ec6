#pragma once

#include <QtGlobal>

#include <cmath>

namespace report {

// Report measures are millimetres with three decimals; internally they are
// whole thousandths of a millimetre (micrometres).
using Microns = qint32;

constexpr double kMicronsPerMm = 1000.0;
constexpr double kMicronsPerPoint = 25400.0 / 72.0;

inline Microns fromMm(double mm)
{
    return Microns(std::lround(mm * kMicronsPerMm));
}
inline double toMm(Microns value)
{
    return value / kMicronsPerMm;
}
inline Microns fromPoints(double points)
{
    return Microns(std::lround(points * kMicronsPerPoint));
}

// Width of an element that spans its container (the printable width for
// bands of a report, the subreport's width or the column width inside one).
constexpr double kFullWidth = -1.0;

struct MicronRect
{
    Microns left = 0;
    Microns top = 0;
    Microns width = 0;
    Microns height = 0;

    Microns right() const { return left + width; }
    Microns bottom() const { return top + height; }

    bool operator==(const MicronRect &) const = default;
};

} // namespace report
