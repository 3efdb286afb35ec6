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

    // A device that takes the pages in order says it will not ask again
    // for pages before index; a source that need not keep them (a run
    // printed without a viewer) lets them go, so printing holds memory
    // flat in the number of pages. Others keep them.
    virtual void releasePagesBefore(int index);
};

} // namespace report
