#pragma once

// Small pictures for toolbar and lookup buttons, drawn by the program.

#include <QIcon>

namespace ui {

enum class Glyph {
    Exit,    // leave the window
    Search,  // magnifier
    Details, // list with lines
    Print,   // printer
    Preview, // page with a magnifier
    Chart,   // bars
    Save,    // disk
    Folder,  // open folder
    First,   // |<
    Prior,   // <
    Next,    // >
    Last,    // >|
    Ok,      // tick
    Cancel,  // cross
    SelectAll,
    SelectNone,
    Invert,
};

// A 16 x 16 picture (scaled when painted smaller).
QIcon glyph(Glyph which);

} // namespace ui
