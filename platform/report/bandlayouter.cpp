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

bool BandLayouter::layoutBandAt(Band &band, Microns width, LayoutOutput &output, Microns dx, Microns dy,
                                Microns &height)
{
    // Laid out in place at the end of the output, then moved: no copy of
    // the band's items.
    const size_t firstItem = output.items.size();
    const size_t firstPlaceholder = output.placeholders.size();
    const Microns bottom = output.bottom;
    output.bottom = 0;
    const bool shown = layoutBand(band, width, output);
    height = shown ? output.bottom : 0;
    output.bottom = bottom;
    if (!shown)
        return false;
    moveItems(output.items.data() + firstItem, output.items.data() + output.items.size(), dx, dy);
    for (size_t i = firstPlaceholder; i < output.placeholders.size(); ++i)
        output.placeholders[i].boxLeft += dx;
    output.extend(height + dy);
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
        Microns height = 0;
        if (!band || !layoutBandAt(*band, bandWidth, output, x, y, height))
            return 0;
        return height;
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
        for (int rec = 1; rec <= count; ++rec) {
            pipeline->setRecNo(rec);
            Microns height = 0;
            if (!layoutBandAt(*detail, columnWidth, output, left + lefts[size_t(slot)], y, height))
                continue;
            rowHeight = qMax(rowHeight, height);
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
