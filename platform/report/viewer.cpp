/*
 * Shows one page of a paged source at a time inside a scroll area, scaled by the zoom setting. A
 * run arrives through receive() or print(), is stored by setPageSource(), and showPage() then asks
 * the source for a page, which may generate it. Painting works from a pixmap of the shown page,
 * kept while page number and pixel size match. pagePixels() sets the size for scroll bars,
 * rendering and painting alike, so the three agree. A change that leaves page and size alone, such
 * as a new page colour, must drop the pixmap itself.
 */
#include "report/viewer.h"

#include "core/errors.h"
#include "report/devices.h"
#include "report/render.h"
#include "report/report.h"
#include "report/reportrun.h"

#include <QImage>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>

namespace report {

Viewer::Viewer(QWidget *parent)
    : QAbstractScrollArea(parent)
{
    setFrameShape(QFrame::NoFrame);
    setFocusPolicy(Qt::NoFocus);
    viewport()->setFocusPolicy(Qt::NoFocus);
    verticalScrollBar()->setFocusPolicy(Qt::NoFocus);
    horizontalScrollBar()->setFocusPolicy(Qt::NoFocus);
    // PageWidth zoom is computed from the viewport width; a bar that came and went would change
    // that width, and with it the scale.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    viewport()->setBackgroundRole(QPalette::Dark);
    // The area around the page is filled by Qt, so paintEvent() can return early and still leave a
    // plain background.
    viewport()->setAutoFillBackground(true);
    m_pageColor = palette().color(QPalette::Base);
}

// A report that outlives the viewer must not keep it as its screen. The report is left alone if
// another device has taken over since; m_report is null if the report died first.
Viewer::~Viewer()
{
    if (m_report && m_report->screen() == this)
        m_report->setScreen(nullptr);
}

void Viewer::setReport(Report *report)
{
    if (m_report == report)
        return;
    if (m_report && m_report->screen() == this)
        m_report->setScreen(nullptr);
    m_report = report;
    if (m_report)
        m_report->setScreen(this);
    // Pages of the previous report must not stay on show under the new one.
    setPageSource(nullptr);
}

void Viewer::generate()
{
    if (!m_report)
        throw core::Exception(QStringLiteral("A janela de visualização não tem relatório"));
    receive(m_report->startRun());
}

// Failure is told by exception, not by the result. The source is then dropped again, so the viewer
// ends up empty.
bool Viewer::receive(const std::shared_ptr<PageSource> &pages)
{
    setPageSource(pages);
    setStatus(QStringLiteral("Gerando página 1..."));
    try {
        showPage(1);
    } catch (...) {
        setPageSource(nullptr);
        // Needed separately: setPageSource(nullptr) leaves the status text as it was.
        setStatus(QString());
        throw;
    }
    return true;
}

void Viewer::setPageSource(std::shared_ptr<PageSource> source)
{
    m_source = std::move(source);
    // With 0 here the following showPage(1) counts as a page change even if page 1 of the old
    // source was showing, so the view returns to the top.
    m_pageNo = 0;
    m_cache = QPixmap();
    m_cachePage = 0;
    updateScrollBars();
    viewport()->update();
    if (m_source)
        showPage(1);
}

int Viewer::pageCount() const
{
    return m_source ? m_source->availablePageCount() : 0;
}

// Numbers below 1 become 1. Past the end the source gives no page and the last one available is
// shown: asking for 9 of a 5-page document shows 5. If generation throws, m_pageNo is untouched
// and the status goes back to the page still on show.
void Viewer::showPage(int pageNo)
{
    if (!m_source)
        return;
    pageNo = qMax(1, pageNo);
    if (pageNo > m_source->availablePageCount() && !m_source->isComplete())
        setStatus(QStringLiteral("Gerando página %1...").arg(pageNo));
    const Page *page = nullptr;
    try {
        // The source counts pages from 0, the viewer from 1.
        page = m_source->page(pageNo - 1);
    } catch (...) {
        updateStatus();
        throw;
    }
    if (!page) {
        pageNo = m_source->availablePageCount();
        if (pageNo == 0) {
            updateStatus();
            return;
        }
    }
    const bool changed = pageNo != m_pageNo;
    m_pageNo = pageNo;
    if (changed) {
        m_cache = QPixmap();
        updateScrollBars();
        verticalScrollBar()->setValue(0);
    }
    viewport()->update();
    updateStatus();
    // Emitted also when the page number is the same as before.
    Q_EMIT pageChanged();
}

void Viewer::firstPage()
{
    showPage(1);
}

// On page 1 this asks for page 0, which showPage() raises to 1.
void Viewer::priorPage()
{
    showPage(m_pageNo - 1);
}

void Viewer::nextPage()
{
    showPage(m_pageNo + 1);
}

void Viewer::lastPage()
{
    if (!m_source)
        return;
    setStatus(QStringLiteral("Gerando páginas..."));
    try {
        // Called for its effect: it runs the generation to the end, so that the available count
        // below is the final one.
        m_source->pageCount();
    } catch (...) {
        updateStatus();
        throw;
    }
    showPage(m_source->availablePageCount());
}

void Viewer::gotoPage(int pageNo)
{
    showPage(pageNo);
}

// Listeners hear of real changes only; setting the same text again is silent.
void Viewer::setStatus(const QString &status)
{
    if (status == m_status)
        return;
    m_status = status;
    Q_EMIT statusChanged();
}

// The total is given only once the source is complete, since until then the count still grows:
// "Página 2", later "Página 2 de 5".
void Viewer::updateStatus()
{
    if (!m_source || m_pageNo == 0) {
        setStatus(QString());
        return;
    }
    if (m_source->isComplete())
        setStatus(QStringLiteral("Página %1 de %2").arg(m_pageNo).arg(m_source->availablePageCount()));
    else
        setStatus(QStringLiteral("Página %1").arg(m_pageNo));
}

void Viewer::setZoomSetting(ZoomSetting setting)
{
    m_zoomSetting = setting;
    m_cache = QPixmap();
    updateScrollBars();
    viewport()->update();
}

void Viewer::setZoomPercentage(int percentage)
{
    // 0 becomes 1 and 5000 becomes 1000, so the scale can't drop to zero.
    m_zoomPercentage = qBound(1, percentage, 1000);
    setZoomSetting(ZoomSetting::Percentage);
}

// The fitting modes divide the viewport less a gap on both sides by the paper size: 900 pixels
// with a gap of 30 leave 840, which for paper 210 mm wide gives 4 pixels per mm. Percentage goes
// by the screen's logical resolution: 96 dpi at 100 gives 96 / 25.4, about 3.78.
double Viewer::pixelsPerMm() const
{
    PageFormat format;
    if (m_source)
        format = m_source->pageFormat();
    else if (m_report)
        format = m_report->pageFormat();
    else
        format = {fromMm(210.079), fromMm(296.863), false};
    // The lower bounds keep an empty format from dividing by zero and a tiny viewport from giving
    // a scale of zero or less.
    const double widthMm = qMax(1.0, toMm(format.width));
    const double heightMm = qMax(1.0, toMm(format.height));
    const double availableWidth = qMax(1, viewport()->width() - 2 * m_gap);
    const double availableHeight = qMax(1, viewport()->height() - 2 * m_gap);
    switch (m_zoomSetting) {
    case ZoomSetting::PageWidth:
        return availableWidth / widthMm;
    case ZoomSetting::WholePage:
        return qMin(availableWidth / widthMm, availableHeight / heightMm);
    case ZoomSetting::Percentage:
        break;
    }
    return logicalDpiX() / 25.4 * m_zoomPercentage / 100.0;
}

QSize Viewer::pagePixels() const
{
    PageFormat format;
    if (m_source)
        format = m_source->pageFormat();
    else if (m_report)
        format = m_report->pageFormat();
    const double scale = pixelsPerMm();
    return QSize(qRound(toMm(format.width) * scale), qRound(toMm(format.height) * scale));
}

// The range is what doesn't fit: a page 800 pixels high with gaps of 30 makes 860, so a view of
// 600 scrolls from 0 to 260. Must run after a change of source, page, zoom, gap or viewport size.
void Viewer::updateScrollBars()
{
    const QSize page = m_source ? pagePixels() : QSize();
    const int contentWidth = page.isEmpty() ? 0 : page.width() + 2 * m_gap;
    const int contentHeight = page.isEmpty() ? 0 : page.height() + 2 * m_gap;
    const QSize view = viewport()->size();
    horizontalScrollBar()->setRange(0, qMax(0, contentWidth - view.width()));
    horizontalScrollBar()->setPageStep(view.width());
    horizontalScrollBar()->setSingleStep(m_lineIncrement);
    verticalScrollBar()->setRange(0, qMax(0, contentHeight - view.height()));
    verticalScrollBar()->setPageStep(view.height());
    verticalScrollBar()->setSingleStep(m_lineIncrement);
}

int Viewer::verticalPosition() const
{
    return verticalScrollBar()->value();
}

void Viewer::setVerticalPosition(int position)
{
    verticalScrollBar()->setValue(qBound(0, position, qMax(0, verticalRange() - visibleHeight())));
}

int Viewer::horizontalPosition() const
{
    return horizontalScrollBar()->value();
}

void Viewer::setHorizontalPosition(int position)
{
    horizontalScrollBar()->setValue(qBound(0, position, qMax(0, horizontalRange() - visibleWidth())));
}

// The bar's maximum is the extent less the view, so adding the view gives it back: 260 + 600 =
// 860. A page that fits yields the view height itself.
int Viewer::verticalRange() const
{
    return verticalScrollBar()->maximum() + visibleHeight();
}

int Viewer::horizontalRange() const
{
    return horizontalScrollBar()->maximum() + visibleWidth();
}

int Viewer::visibleHeight() const
{
    return viewport()->height();
}

int Viewer::visibleWidth() const
{
    return viewport()->width();
}

void Viewer::setPageGap(int pixels)
{
    m_gap = qMax(0, pixels);
    updateScrollBars();
    viewport()->update();
}

void Viewer::setPageColor(const QColor &color)
{
    m_pageColor = color;
    // Page and size stay the same here, so paintEvent() would otherwise keep the old colour.
    m_cache = QPixmap();
    viewport()->update();
}

QImage Viewer::renderShownPage() const
{
    if (!m_source || m_pageNo == 0)
        return {};
    const Page *page = m_source->page(m_pageNo - 1);
    if (!page)
        return {};
    const QSize size = pagePixels();
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(m_pageColor);
    QPainter painter(&image);
    renderPage(painter, *page, m_source->fonts(), QPointF(0, 0), pixelsPerMm(), 1.0);
    return image;
}

void Viewer::print()
{
    if (!m_source) {
        if (!m_report)
            return;
        // Without a run yet, one is started; this also shows page 1, so the page remembered below
        // is a real one.
        setPageSource(m_report->startRun());
    }
    const int shown = m_pageNo;
    m_source->pageCount(); // the dialog offers the whole range
    updateStatus();
    const PrintOptions options = m_report ? m_report->printOptions() : PrintOptions {true, QStringLiteral("($MyDocuments)\\Report.pdf"), false, true};
    printWithDialog(options, *m_source, shown, this);
    showPage(shown);
}

void Viewer::paintEvent(QPaintEvent *)
{
    QPainter painter(viewport());
    if (!m_source || m_pageNo == 0)
        return;
    const QSize size = pagePixels();
    const QSize view = viewport()->size();
    const int contentWidth = size.width() + 2 * m_gap;
    // A page narrower than the view is centred: 800 pixels in a view of 1000 start at 100.
    // Otherwise it starts at the gap, moved left by the scroll position.
    const int x = (contentWidth < view.width() ? (view.width() - size.width()) / 2 : m_gap) - horizontalPosition();
    const int y = m_gap - verticalPosition();
    // The size test also catches a resize under a fitting zoom, where nothing clears the pixmap.
    if (m_cache.size() != size || m_cachePage != m_pageNo) {
        // Only pages already generated are drawn; painting never generates.
        if (m_pageNo > m_source->availablePageCount())
            return;
        m_cache = QPixmap::fromImage(renderShownPage());
        m_cachePage = m_pageNo;
    }
    // The shadow goes first, shifted by 3 pixels; the page then covers all but its right and
    // bottom edges.
    painter.fillRect(QRect(QPoint(x + 3, y + 3), size), palette().color(QPalette::Shadow));
    painter.drawPixmap(x, y, m_cache);
}

void Viewer::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    updateScrollBars();
}

// The distances aren't needed: paintEvent() reads the positions from the bars and redraws the
// whole viewport.
void Viewer::scrollContentsBy(int, int)
{
    viewport()->update();
}

} // namespace report
