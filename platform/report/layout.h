#pragma once

// Engine internals shared by the elements and the page generator.

#include "core/datetime.h"
#include "report/displaylist.h"
#include "report/elements.h"
#include "report/textmetrics.h"

#include <vector>

namespace report {

class Pipeline;
class ReportBody;
class BandLayouter;

struct LayoutContext
{
    const ReportBody *body = nullptr; // owner of the band being laid out
    TextMetrics *metrics = nullptr;
    FontTable *fonts = nullptr;
    DrawStore *store = nullptr;       // keeps the texts and styles of the items
    BandLayouter *layouter = nullptr; // lays out subreports
    Microns containerWidth = 0;       // what kFullWidth spans
    core::DateTime runDate = 0;

    // The pipeline an element reads: its own or the band owner's.
    Pipeline *pipelineFor(Pipeline *own) const;
};

// A page number whose text is known only when the band lands on a page.
struct PagePlaceholder
{
    size_t item = 0;
    Microns boxLeft = 0;
    Microns boxWidth = 0;
    Align alignment = Align::Left;
};

// What laying out a band (or part of one) produced, in micrometres from the
// band's top-left corner.
struct LayoutOutput
{
    std::vector<DrawItem> items;
    std::vector<PagePlaceholder> placeholders;
    Microns bottom = 0; // lowest edge of what was laid out

    void extend(Microns edge)
    {
        if (edge > bottom)
            bottom = edge;
    }
    // Appends another output moved by dx, dy.
    void append(const LayoutOutput &other, Microns dx, Microns dy);
};

// Moves items by dx, dy (a text's clip box moves with it).
void moveItems(DrawItem *first, DrawItem *last, Microns dx, Microns dy);

} // namespace report

namespace report {

class Band;
class SubReport;

// Lays out bands: runs their before-print event and places their visible
// elements. Subreports are laid out through it too.
class BandLayouter
{
public:
    BandLayouter(TextMetrics &metrics, FontTable &fonts, DrawStore &store, core::DateTime runDate)
        : m_metrics(metrics)
        , m_fonts(fonts)
        , m_store(&store)
        , m_runDate(runDate)
    {
    }

    // False when the band is hidden (after its event ran). `output.bottom`
    // is the band's height as printed.
    bool layoutBand(Band &band, Microns width, LayoutOutput &output);
    // The subreport's bands, placed at left/top within `output`.
    void layoutSubReport(const SubReport &subReport, Microns left, Microns top, Microns width,
                         LayoutOutput &output);

    // The same, but the band lands in `output` at dx, dy; false when hidden.
    // `height` is the band's height as printed; `output.bottom` takes its
    // lower edge.
    bool layoutBandAt(Band &band, Microns width, LayoutOutput &output, Microns dx, Microns dy, Microns &height);

    TextMetrics &metrics() { return m_metrics; }
    // Where the texts and styles of what is laid out from now on are kept.
    void setStore(DrawStore &store) { m_store = &store; }
    core::DateTime runDate() const { return m_runDate; }

private:
    TextMetrics &m_metrics;
    FontTable &m_fonts;
    DrawStore *m_store;
    core::DateTime m_runDate;
};

// Text of a field value through a display format; NULL gives "".
QString formatValue(const QVariant &value, const QString &displayFormat);
// The same into `text`, using its room again.
void formatValue(const QVariant &value, const QString &displayFormat, QString &text);

} // namespace report
