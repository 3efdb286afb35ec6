#include "report/pagesource.h"

namespace report {

PageSource::~PageSource() = default;

int PageSource::pageCount()
{
    while (!isComplete())
        page(availablePageCount());
    return availablePageCount();
}

void PageSource::releasePagesBefore(int)
{
}

} // namespace report
