#pragma once

#include "report/displaylist.h"

#include <QString>

namespace report {

// Pages a viewer or a device takes, one by one. Generated reports produce
// them on demand; archives read them from a file.
class PageSource
{
public:
    virtual ~PageSource();

    virtual QString documentName() const = 0;
    virtual PageFormat pageFormat() const = 0;
    virtual const FontTable &fonts() const = 0;

    // The page at index (from 0), producing pages up to it when needed;
    // nullptr when the document has fewer pages. May raise the errors of
    // generation (data and event failures).
    virtual const Page *page(int index) = 0;
    // Pages produced so far.
    virtual int availablePageCount() const = 0;
    // All pages produced.
    virtual bool isComplete() const = 0;

    // Produces every page and returns their number.
    int pageCount();
};

} // namespace report
