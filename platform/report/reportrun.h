#pragma once

#include "report/pagesource.h"

#include <memory>

namespace report {

class Report;

// One run of a report: walks the pipeline and lays out pages on demand.
// Events run while pages are generated; generated pages stay in the cache
// unless the run is told it need not keep them.
// A failure during generation ends the run (it raises once, then the run
// counts as complete with the pages it has).
class ReportRun : public PageSource
{
public:
    explicit ReportRun(Report &report);
    ~ReportRun() override;

    QString documentName() const override;
    PageFormat pageFormat() const override;
    const FontTable &fonts() const override;
    const Page *page(int index) override;
    int availablePageCount() const override;
    bool isComplete() const override;
    bool failed() const;

    // Whether pages the devices are done with are let go (a run printed
    // without a viewer); a released page cannot be asked for again.
    void setKeepPages(bool keep);
    void releasePagesBefore(int index) override;

private:
    class Generator;
    std::unique_ptr<Generator> d;
};

} // namespace report
