#pragma once

#include <QString>

namespace report {
class PageSource;
}

// The pages of a source written to a PDF by Qt's own PDF engine, painted as
// on the screen and the printer (QPdfWriter at 1200 dpi): the reference our
// PDF writer is held against.
void writeQtReferencePdf(report::PageSource &source, const QString &fileName);
