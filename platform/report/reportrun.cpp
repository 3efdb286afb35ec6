#include "report/reportrun.h"

#include "core/datetime.h"
#include "core/errors.h"
#include "report/band.h"
#include "report/layout.h"
#include "report/pipeline.h"
#include "report/report.h"

#include <exception>
#include <unordered_map>

namespace report {

namespace {

// A band as laid out, waiting to be put on a page.
struct BandInstance
{
    LayoutOutput out;
    int recNo = 0;
    Microns height() const { return out.bottom; }
};

void collectSums(const ReportBody &body, std::vector<SumField *> &sums)
{
    for (Band *band : body.allBands()) {
        for (const auto &element : band->elements()) {
            if (auto *sum = dynamic_cast<SumField *>(element.get()))
                sums.push_back(sum);
        }
    }
}

} // namespace

class ReportRun::Generator
{
public:
    explicit Generator(Report &report)
        : m_report(report)
        , m_store(std::make_shared<DrawStore>())
        , m_runDate(core::now())
        , m_layouter(m_metrics, m_fonts, *m_store, m_runDate)
        , m_format(report.pageFormat())
        , m_area(report.printableArea())
    {
    }

    void ensure(int index)
    {
        while (int(m_pages.size()) <= index && !m_finished) {
            try {
                step();
            } catch (...) {
                m_finished = true;
                m_failed = true;
                m_current.reset();
                throw;
            }
        }
    }

    Report &m_report;
    TextMetrics m_metrics;
    FontTable m_fonts;
    std::shared_ptr<DrawStore> m_store; // texts and styles of the pages
    core::DateTime m_runDate;
    BandLayouter m_layouter;
    PageFormat m_format;
    MicronRect m_area;
    std::vector<std::unique_ptr<Page>> m_pages;
    bool m_finished = false;
    bool m_failed = false;
    bool m_keepPages = true;
    int m_released = 0; // pages before this index are gone

private:
    void step();
    void start();
    void processRecord(int rec);
    void finish();

    void position(int rec);
    QVariant groupValue(const Group &group) const;
    void emitBand(Band *band, int rec);
    void place(BandInstance &instance);
    void put(const LayoutOutput &out, Microns top);
    Microns remaining() const { return m_bodyBottom - m_cursor; }
    Microns freshCapacity() const { return m_bodyBottom - m_bodyTop; }
    Microns findCut(const LayoutOutput &out, Microns limit);
    void split(const LayoutOutput &out, Microns cut, LayoutOutput &first, LayoutOutput &rest);
    void startPage(int rec);
    void finishPage();
    void newPage(int rec)
    {
        finishPage();
        startPage(rec);
    }
    void endKeep();
    void renewStore();

    bool m_started = false;
    Pipeline *m_pipeline = nullptr;
    int m_recCount = 0;
    int m_rec = 1;
    int m_openFrom = 0;
    std::vector<QVariant> m_groupValues;
    std::vector<SumField *> m_sums;

    std::unique_ptr<Page> m_current;
    size_t m_lastPageItems = 0;
    Microns m_cursor = 0;
    Microns m_bodyTop = 0;
    Microns m_bodyBottom = 0;
    bool m_pageHasBody = false;
    int m_lastRec = 0;

    bool m_keeping = false;
    int m_keepOwner = -1;
    Microns m_keepHeight = 0;
    std::vector<BandInstance> m_keepBuffer;
    std::unordered_map<const Band *, size_t> m_bandItems; // items of each band's last instance
};

void ReportRun::Generator::step()
{
    if (!m_started) {
        start();
        return;
    }
    if (m_rec > m_recCount) {
        finish();
        return;
    }
    processRecord(m_rec);
    ++m_rec;
}

void ReportRun::Generator::start()
{
    m_started = true;
    collectSums(m_report, m_sums);
    for (SumField *sum : m_sums)
        sum->reset();
    if (m_report.beforePrint)
        m_report.beforePrint(m_report);
    m_pipeline = m_report.dataPipeline();
    if (m_pipeline) {
        if (!m_pipeline->isActive())
            m_pipeline->open();
        m_recCount = m_pipeline->recordCount();
    } else {
        m_recCount = 1; // no pipeline: the detail prints once
    }
    if (m_recCount <= 0) {
        if (m_report.noDataBehavior() == NoDataBehavior::BlankPage) {
            auto blank = std::make_unique<Page>();
            blank->number = 1;
            blank->store = m_store;
            m_pages.push_back(std::move(blank));
        }
        m_finished = true;
        return;
    }
    m_groupValues.assign(m_report.groups().size(), QVariant());
    m_rec = 1;
    m_openFrom = 0;
    startPage(1);
    emitBand(m_report.findBand(BandKind::Title), 1);
}

void ReportRun::Generator::position(int rec)
{
    if (m_pipeline && rec > 0)
        m_pipeline->setRecNo(rec);
}

QVariant ReportRun::Generator::groupValue(const Group &group) const
{
    Pipeline *pipeline = group.pipeline() ? group.pipeline() : m_pipeline;
    if (!pipeline || group.breakField().isEmpty())
        return {};
    return pipeline->value(group.breakField());
}

void ReportRun::Generator::processRecord(int rec)
{
    const auto &groups = m_report.groups();
    const int groupCount = int(groups.size());

    position(rec);
    for (int g = m_openFrom; g < groupCount; ++g) {
        Group &group = *groups[size_t(g)];
        m_groupValues[size_t(g)] = groupValue(group);
        for (SumField *sum : m_sums) {
            if (sum->resetGroup() == &group)
                sum->reset();
        }
        if (group.keepTogether() && !m_keeping) {
            m_keeping = true;
            m_keepOwner = g;
            m_keepHeight = 0;
        }
        emitBand(group.header(), rec);
    }

    position(rec);
    {
        LayoutContext context;
        context.body = &m_report;
        for (SumField *sum : m_sums)
            sum->accumulate(context);
    }
    emitBand(m_report.findBand(BandKind::Detail), rec);

    // Which groups end with this record?
    int closeFrom = groupCount;
    if (rec >= m_recCount) {
        closeFrom = 0;
    } else if (groupCount > 0) {
        position(rec + 1);
        for (int g = 0; g < groupCount; ++g) {
            if (groupValue(*groups[size_t(g)]) != m_groupValues[size_t(g)]) {
                closeFrom = g;
                break;
            }
        }
        position(rec);
    }
    for (int g = groupCount - 1; g >= closeFrom; --g) {
        emitBand(groups[size_t(g)]->footer(), rec);
        if (m_keeping && m_keepOwner == g)
            endKeep();
    }
    m_openFrom = closeFrom;
}

void ReportRun::Generator::finish()
{
    if (m_keeping)
        endKeep();
    emitBand(m_report.findBand(BandKind::Summary), m_recCount);
    finishPage();
    m_finished = true;
}

void ReportRun::Generator::emitBand(Band *band, int rec)
{
    if (!band)
        return;
    renewStore();
    position(rec);
    BandInstance instance;
    instance.recNo = rec;
    // Room for as many items as the band had last time: a band with a box
    // list grows item by item otherwise.
    size_t &lastItems = m_bandItems[band];
    instance.out.items.reserve(lastItems);
    if (!m_layouter.layoutBand(*band, m_area.width, instance.out))
        return;
    lastItems = instance.out.items.size();
    if (instance.height() <= 0 && instance.out.items.empty())
        return;
    if (m_keeping) {
        m_keepHeight += instance.height();
        m_keepBuffer.push_back(std::move(instance));
        if (m_keepHeight > freshCapacity()) {
            // Larger than a page: it flows like any other band.
            m_keeping = false;
            m_keepOwner = -1;
            for (BandInstance &pending : m_keepBuffer)
                place(pending);
            m_keepBuffer.clear();
        }
        return;
    }
    place(instance);
}

// A run whose pages are let go once printed starts a new store when the
// current one has grown, at a moment when everything laid out is on a page:
// the current page keeps both stores, later pages only the new one, and a
// store goes with the last page that points into it.
void ReportRun::Generator::renewStore()
{
    constexpr qsizetype kRenewAt = 64 * 1024; // characters
    if (m_keepPages || !m_current || m_current->earlierStore || !m_keepBuffer.empty() || m_store->characters() < kRenewAt)
        return;
    m_current->earlierStore = m_store;
    m_store = std::make_shared<DrawStore>(m_store->textCount()); // the next pages are alike
    m_current->store = m_store;
    m_layouter.setStore(*m_store);
}

void ReportRun::Generator::endKeep()
{
    m_keeping = false;
    m_keepOwner = -1;
    if (m_keepBuffer.empty())
        return;
    if (m_keepHeight > remaining() && m_pageHasBody && m_keepHeight <= freshCapacity())
        newPage(m_keepBuffer.front().recNo);
    for (BandInstance &pending : m_keepBuffer)
        place(pending);
    m_keepBuffer.clear();
}

void ReportRun::Generator::place(BandInstance &instance)
{
    if (instance.height() > remaining() && m_pageHasBody)
        newPage(instance.recNo);
    LayoutOutput pending = std::move(instance.out);
    while (pending.bottom > remaining() && remaining() > 0) {
        const Microns cut = findCut(pending, remaining());
        LayoutOutput first, rest;
        split(pending, cut, first, rest);
        put(first, m_cursor);
        m_lastRec = instance.recNo;
        m_pageHasBody = true;
        newPage(instance.recNo);
        pending = std::move(rest);
    }
    put(pending, m_cursor);
    m_cursor += pending.bottom;
    m_pageHasBody = true;
    m_lastRec = instance.recNo;
}

Microns ReportRun::Generator::findCut(const LayoutOutput &out, Microns limit)
{
    Microns cut = limit;
    bool moved = true;
    while (moved && cut > 0) {
        moved = false;
        for (const DrawItem &item : out.items) {
            if (item.kind != DrawItem::Kind::Text)
                continue;
            const Font &font = m_fonts.at(item.font);
            const Microns top = item.y - m_metrics.ascent(font);
            const Microns bottom = top + m_metrics.lineHeight(font);
            if (top < cut && cut < bottom) {
                cut = top;
                moved = true;
            }
        }
    }
    return cut > 0 ? cut : limit;
}

void ReportRun::Generator::split(const LayoutOutput &out, Microns cut, LayoutOutput &first, LayoutOutput &rest)
{
    std::vector<int> where(out.items.size(), 0); // index in first (>= 0) or rest (< 0: -index - 1)
    for (size_t i = 0; i < out.items.size(); ++i) {
        const DrawItem &item = out.items[i];
        DrawItem upper = item;
        DrawItem lower = item; // a text's clip box moves with it
        bool inFirst = false;
        bool inRest = false;
        switch (item.kind) {
        case DrawItem::Kind::Text: {
            const Microns top = item.y - m_metrics.ascent(m_fonts.at(item.font));
            (top < cut ? inFirst : inRest) = true;
            break;
        }
        case DrawItem::Kind::Line: {
            const Microns y1 = qMin(item.y, item.y2());
            const Microns y2 = qMax(item.y, item.y2());
            if (y2 <= cut) {
                inFirst = true;
            } else if (y1 >= cut) {
                inRest = true;
            } else { // a vertical line across the cut
                inFirst = inRest = true;
                upper.y = y1;
                upper.setY2(cut);
                lower.y = cut;
                lower.setY2(y2);
            }
            break;
        }
        case DrawItem::Kind::Rect: {
            const Microns bottom = item.y + item.y2();
            if (bottom <= cut) {
                inFirst = true;
            } else if (item.y >= cut) {
                inRest = true;
            } else {
                inFirst = inRest = true;
                upper.setY2(cut - item.y);
                lower.y = cut;
                lower.setY2(bottom - cut);
            }
            break;
        }
        }
        if (inFirst) {
            where[i] = int(first.items.size());
            first.items.push_back(upper);
        }
        if (inRest) {
            lower.y -= cut;
            if (lower.kind == DrawItem::Kind::Line)
                lower.setY2(lower.y2() - cut);
            if (!inFirst)
                where[i] = -int(rest.items.size()) - 1;
            rest.items.push_back(lower);
        }
    }
    for (const PagePlaceholder &p : out.placeholders) {
        PagePlaceholder moved = p;
        const int w = where[p.item];
        if (w >= 0) {
            moved.item = size_t(w);
            first.placeholders.push_back(moved);
        } else {
            moved.item = size_t(-w - 1);
            rest.placeholders.push_back(moved);
        }
    }
    first.bottom = cut;
    rest.bottom = out.bottom - cut;
}

void ReportRun::Generator::put(const LayoutOutput &out, Microns top)
{
    auto &items = m_current->items;
    const size_t base = items.size();
    items.insert(items.end(), out.items.begin(), out.items.end());
    moveItems(items.data() + base, items.data() + items.size(), m_area.left, top);
    for (const PagePlaceholder &p : out.placeholders) {
        DrawItem &item = items[base + p.item];
        const Microns boxLeft = p.boxLeft + m_area.left;
        const QString number = QString::number(m_current->number);
        item.setText(m_store->text(number));
        const Microns width = m_metrics.width(m_fonts.at(item.font), number);
        switch (p.alignment) {
        case Align::Left:
            item.x = boxLeft;
            break;
        case Align::Right:
            item.x = boxLeft + p.boxWidth - width;
            break;
        case Align::Center:
            item.x = boxLeft + (p.boxWidth - width) / 2;
            break;
        }
    }
}

void ReportRun::Generator::startPage(int rec)
{
    m_current = std::make_unique<Page>();
    m_current->number = int(m_pages.size()) + 1;
    m_current->store = m_store;
    m_current->items.reserve(m_lastPageItems); // pages are alike
    m_cursor = m_area.top;
    m_bodyBottom = m_area.bottom();
    if (Band *footer = m_report.findBand(BandKind::PageFooter); footer && footer->isVisible())
        m_bodyBottom -= footer->heightMicrons();
    m_pageHasBody = false;
    m_lastRec = rec;
    if (Band *header = m_report.findBand(BandKind::PageHeader)) {
        position(rec);
        LayoutOutput out;
        if (m_layouter.layoutBand(*header, m_area.width, out)) {
            put(out, m_cursor);
            m_cursor += out.bottom;
        }
    }
    m_bodyTop = m_cursor;
}

void ReportRun::Generator::finishPage()
{
    if (!m_current)
        return;
    if (Band *footer = m_report.findBand(BandKind::PageFooter)) {
        position(m_lastRec);
        LayoutOutput out;
        if (m_layouter.layoutBand(*footer, m_area.width, out))
            put(out, m_area.bottom() - out.bottom);
    }
    m_lastPageItems = m_current->items.size();
    if (m_keepPages)
        m_current->items.shrink_to_fit(); // kept pages hold no spare room
    m_pages.push_back(std::move(m_current));
}

ReportRun::ReportRun(Report &report)
    : d(std::make_unique<Generator>(report))
{
}

ReportRun::~ReportRun() = default;

QString ReportRun::documentName() const
{
    return d->m_report.documentName();
}

PageFormat ReportRun::pageFormat() const
{
    return d->m_format;
}

const FontTable &ReportRun::fonts() const
{
    return d->m_fonts;
}

const Page *ReportRun::page(int index)
{
    if (index < 0)
        return nullptr;
    if (index < d->m_released)
        throw core::Exception(QStringLiteral("Page %1 of '%2' was already printed and released")
                                  .arg(index + 1)
                                  .arg(documentName()));
    d->ensure(index);
    return index < int(d->m_pages.size()) ? d->m_pages[size_t(index)].get() : nullptr;
}

int ReportRun::availablePageCount() const
{
    return int(d->m_pages.size());
}

bool ReportRun::isComplete() const
{
    return d->m_finished;
}

bool ReportRun::failed() const
{
    return d->m_failed;
}

void ReportRun::setKeepPages(bool keep)
{
    d->m_keepPages = keep;
}

void ReportRun::releasePagesBefore(int index)
{
    if (d->m_keepPages)
        return;
    const int end = qMin(index, int(d->m_pages.size()));
    for (int i = d->m_released; i < end; ++i)
        d->m_pages[size_t(i)].reset();
    d->m_released = qMax(d->m_released, end);
}

} // namespace report
