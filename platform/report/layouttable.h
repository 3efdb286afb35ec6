#pragma once

// A report's layout written as a table: one row per element, in printing
// order within its band. The engine adds the elements to the bands the rows
// name; the bands themselves (height, events, groups) stay in code.

#include "report/elements.h"
#include "report/font.h"

#include <QString>

#include <map>
#include <span>

namespace report {

class Band;

enum class ElementKind {
    Label,      // text: the caption
    Field,      // text: the field name
    Sum,        // text: the field name
    Date,       // the run's date (system variable)
    PageNumber, // the page number (system variable)
    Line,       // a line along the top of its box
    RightLine,  // a line along the right edge of its box
    Rectangle,
};

struct LayoutFont
{
    const char *family;
    double points;
    unsigned style;
};

struct LayoutRow
{
    const char *band; // a key of the band map given to buildBands
    ElementKind kind;
    const char *name;
    const char *text;
    double left;
    double top;
    double width;  // kFullWidth spans the band
    double height; // lines and rectangles; 0 for texts (their font decides)
    LayoutFont font;
    Align alignment;
    const char *format; // display format of fields and sums
    bool autoSize;
};

// Adds the rows' elements to the bands, in table order. Throws
// core::Exception for a band name the map lacks.
void buildBands(const std::map<QString, Band *> &bands, std::span<const LayoutRow> rows);

} // namespace report
