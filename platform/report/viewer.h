#pragma once

#include "report/report.h"

#include <QAbstractScrollArea>
#include <QColor>
#include <QPixmap>
#include <QPointer>
#include <QString>

#include <memory>

namespace report {

// The screen device: shows the pages of a report (or an archive) one at a time, centred with
// a gap around the page. Pages are produced on demand: generate() shows
// page 1 as soon as it exists. Navigation calls may raise the errors of
// generation; the viewer never raises from its own event handlers and
// takes no focus.
class Viewer : public QAbstractScrollArea, public Device
{
    Q_OBJECT
public:
    enum class ZoomSetting { WholePage,
                             PageWidth,
                             Percentage };

    explicit Viewer(QWidget *parent = nullptr);
    ~Viewer() override;

    Report *report() const { return m_report; }
    void setReport(Report *report);

    // A new run of the report into the viewer; shows its first page.
    void generate();
    // The screen device: shows the pages of a run from its first page.
    bool receive(const std::shared_ptr<PageSource> &pages) override;
    // Shows pages of another source (an archive read back).
    void setPageSource(std::shared_ptr<PageSource> source);
    std::shared_ptr<PageSource> pageSource() const { return m_source; }

    void firstPage();
    void priorPage();
    void nextPage();
    void lastPage();
    // Pages outside the document show the nearest page.
    void gotoPage(int pageNo);
    // The page shown, from 1; 0 before a run.
    int absolutePageNo() const { return m_pageNo; }
    // Pages produced so far.
    int pageCount() const;

    QString status() const { return m_status; }

    ZoomSetting zoomSetting() const { return m_zoomSetting; }
    void setZoomSetting(ZoomSetting setting);
    int zoomPercentage() const { return m_zoomPercentage; }
    // Switches the zoom setting to Percentage.
    void setZoomPercentage(int percentage);
    // Screen pixels per millimetre of paper at the current zoom.
    double pixelsPerMm() const;

    // Prints through the report's print dialog, told the page shown.
    void print();

    // The scrolling page area.
    int verticalPosition() const;
    void setVerticalPosition(int position);
    int horizontalPosition() const;
    void setHorizontalPosition(int position);
    // Whole extent of the page with its gap; positions run 0 .. range - visible.
    int verticalRange() const;
    int horizontalRange() const;
    int visibleHeight() const;
    int visibleWidth() const;
    int lineIncrement() const { return m_lineIncrement; }
    void setLineIncrement(int pixels) { m_lineIncrement = pixels; }

    int pageGap() const { return m_gap; }
    void setPageGap(int pixels);
    QColor pageColor() const { return m_pageColor; }
    void setPageColor(const QColor &color);

    // The page shown, rendered at the current zoom (for checks and thumbnails).
    QImage renderShownPage() const;

Q_SIGNALS:
    void pageChanged();
    void statusChanged();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    void showPage(int pageNo);
    void setStatus(const QString &status);
    void updateStatus();
    void updateScrollBars();
    QSize pagePixels() const;

    QPointer<Report> m_report;
    std::shared_ptr<PageSource> m_source;
    int m_pageNo = 0;
    QString m_status;
    ZoomSetting m_zoomSetting = ZoomSetting::PageWidth;
    int m_zoomPercentage = 100;
    int m_lineIncrement = 8;
    int m_gap = 30;
    QColor m_pageColor;
    mutable QPixmap m_cache;
    mutable int m_cachePage = 0;
};

} // namespace report
