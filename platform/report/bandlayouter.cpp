#include "report/band.h"
#include "report/layout.h"
#include "report/pipeline.h"
#include "report/reportbody.h"

namespace report {

bool BandLayouter::layoutBand(Band &band, Microns width, LayoutOutput &output)
{
    if (band.beforePrint)
        band.beforePrint(band);
    if (!band.isVisible())
        return false;
    LayoutContext context;
    context.body = &band.owner();
    context.metrics = &m_metrics;
    context.fonts = &m_fonts;
    context.store = m_store;
    context.layouter = this;
    context.containerWidth = width;
    context.runDate = m_runDate;
    for (const auto &element : band.elements()) {
        if (element->isVisible())
            element->layout(context, output);
    }
    const Microns designHeight = band.heightMicrons();
    output.bottom = band.dynamicHeight() ? qMax(designHeight, output.bottom) : designHeight;
    return true;
}

void BandLayouter::layoutSubReport(const SubReport &subReport, Microns left, Microns top, Microns width,
                                   LayoutOutput &output)
{
    ChildReport &child = const_cast<SubReport &>(subReport).report();
    Pipeline *pipeline = child.dataPipeline();
    if (!pipeline)
        return;
    if (!pipeline->isActive())
        pipeline->open();
    const int count = pipeline->recordCount();
    if (count <= 0)
        return;

    Microns y = top;
    auto printBand = [&](Band *band, Microns bandWidth, Microns x) -> Microns {
        if (!band)
            return 0;
        LayoutOutput part;
        if (!layoutBand(*band, bandWidth, part))
            return 0;
        output.append(part, x, y);
        return part.bottom;
    };

    pipeline->setRecNo(1);
    y += printBand(child.findBand(BandKind::Title), width, left);
    y += printBand(child.findBand(BandKind::ColumnHeader), width, left);

    std::vector<Microns> lefts = child.columnLefts();
    Microns columnWidth = child.columnWidth();
    if (lefts.empty()) {
        lefts.push_back(0);
        columnWidth = width;
    }
    if (Band *detail = child.findBand(BandKind::Detail)) {
        int slot = 0;
        Microns rowHeight = 0;
        LayoutOutput part; // one buffer for every row's band
        for (int rec = 1; rec <= count; ++rec) {
            pipeline->setRecNo(rec);
            part.items.clear();
            part.placeholders.clear();
            part.bottom = 0;
            if (!layoutBand(*detail, columnWidth, part))
                continue;
            output.append(part, left + lefts[size_t(slot)], y);
            rowHeight = qMax(rowHeight, part.bottom);
            if (++slot == int(lefts.size())) {
                y += rowHeight;
                slot = 0;
                rowHeight = 0;
            }
        }
        y += rowHeight;
    }
    pipeline->setRecNo(count);
    y += printBand(child.findBand(BandKind::ColumnFooter), width, left);
    y += printBand(child.findBand(BandKind::Summary), width, left);
    output.extend(y);
}

} // namespace report
