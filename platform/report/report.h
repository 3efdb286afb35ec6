#pragma once

#include "report/devices.h"
#include "report/pagesource.h"
#include "report/reportbody.h"

#include <QMarginsF>
#include <QObject>
#include <QPointer>
#include <QSizeF>
#include <QString>

#include <functional>
#include <memory>

class QWidget;

namespace report {

class ReportRun;

enum class Orientation { Portrait,
                         Landscape };

// Output of a run: the viewer, a printer (through the print dialog unless
// switched off), a PDF file (the text-file name), an archive file.
enum class DeviceType { Screen,
                        Printer,
                        Pdf,
                        Archive };

// "Screen", "Printer", "PDF", "ArchiveFile" (case-insensitive); raises
// core::Exception for other names.
DeviceType deviceTypeFromName(const QString &name);
QString deviceTypeName(DeviceType type);

struct Paper
{
    QString name = QStringLiteral("A4");
    double width = 210.079; // millimetres, portrait
    double height = 296.863;

    static Paper a4() { return {}; }
};

// Page margins in millimetres.
struct Margins
{
    double top = 6.35;
    double bottom = 6.35;
    double left = 6.35;
    double right = 6.35;
};

// What a run prints when the pipeline has no records.
enum class NoDataBehavior { BlankPage,
                            NoPages };

// A banded report: settings, bands, groups and the pipeline it walks.
//
// Declaring a report:
//     report::Report r;
//     r.setPaper(report::Paper::a4(), report::Orientation::Landscape);
//     r.setMargins({6.35, 8.89, 6.35, 6.35});
//     r.setDataPipeline(&pipeline);
//     Band *header = r.pageHeader();
//     header->setHeight(44.715);
//     header->addLabel("ppLabel19", "Sumário de Inventário", 227.542, 3.704, 55.563,
//                      {"Arial", 14, report::Bold}, report::Align::Right);
//     r.detail()->addField("ppDBText7", "SALDO", 139.436, 0.794, 12.7, {"Arial", 7},
//                          report::Align::Right, "#,0;-#,0");
// then `print()` sends it to the device chosen with setDeviceType().
class Report : public QObject, public ReportBody
{
    Q_OBJECT
public:
    explicit Report(QObject *parent = nullptr);
    ~Report() override;

    // Paper and layout
    Paper paper() const { return m_paper; }
    Orientation orientation() const { return m_orientation; }
    void setPaper(const Paper &paper, Orientation orientation = Orientation::Portrait);
    void setOrientation(Orientation orientation) { m_orientation = orientation; }
    Margins margins() const { return m_margins; }
    void setMargins(const Margins &margins) { m_margins = margins; }
    // Page size as printed, in millimetres.
    QSizeF pageSize() const;
    // Width between the left and right margins.
    double printableWidth() const;

    QString documentName() const { return m_documentName; }
    void setDocumentName(const QString &name) { m_documentName = name; }

    // Generated pages are kept, so going back never generates again.
    bool cachePages() const { return m_cachePages; }
    void setCachePages(bool on) { m_cachePages = on; }

    NoDataBehavior noDataBehavior() const { return m_noData; }
    void setNoDataBehavior(NoDataBehavior behavior) { m_noData = behavior; }

    // Output
    DeviceType deviceType() const { return m_deviceType; }
    void setDeviceType(DeviceType type) { m_deviceType = type; }
    void setDeviceType(const QString &name) { m_deviceType = deviceTypeFromName(name); }
    bool showPrintDialog() const { return m_showPrintDialog; }
    void setShowPrintDialog(bool on) { m_showPrintDialog = on; }
    bool showCancelDialog() const { return m_showCancelDialog; }
    void setShowCancelDialog(bool on) { m_showCancelDialog = on; }
    bool allowPrintToFile() const { return m_allowPrintToFile; }
    void setAllowPrintToFile(bool on) { m_allowPrintToFile = on; }
    QString defaultFileDevice() const { return m_defaultFileDevice; }
    void setDefaultFileDevice(const QString &name) { m_defaultFileDevice = name; }
    // Offered by the print dialog for printing to a file; may hold "($MyDocuments)".
    QString defaultFileName() const { return m_defaultFileName; }
    void setDefaultFileName(const QString &fileName) { m_defaultFileName = fileName; }
    // The file the PDF device writes, exactly as given.
    QString textFileName() const { return m_textFileName; }
    void setTextFileName(const QString &fileName) { m_textFileName = fileName; }
    bool allowPrintToArchive() const { return m_allowPrintToArchive; }
    void setAllowPrintToArchive(bool on) { m_allowPrintToArchive = on; }
    QString archiveFileName() const { return m_archiveFileName; }
    void setArchiveFileName(const QString &fileName) { m_archiveFileName = fileName; }

    // The print dialog's choices from these settings.
    PrintOptions printOptions() const;

    // Runs once at the start of every run, before the first page.
    std::function<void(Report &)> beforePrint;

    // The device that shows this report on screen (a viewer attaches
    // itself when it is given the report); the device type "Screen" sends
    // the pages there.
    Device *screen() const { return m_screen; }
    void setScreen(Device *screen) { m_screen = screen; }

    // Sends a new run's pages to the device of deviceType(). Screen: the
    // screen device (raises when no viewer shows this report). Printer: the
    // print dialog (unless switched off), then the printer or the file chosen
    // in it. PDF: writes textFileName(). Archive: writes archiveFileName().
    // Failures raise; a cancelled dialog returns quietly.
    void print(QWidget *dialogParent = nullptr);

    // A new run: pages are generated as the returned source is asked for
    // them. The pipelines must stay open while it is used.
    std::shared_ptr<ReportRun> startRun();

    // Page layout in micrometres (engine use).
    PageFormat pageFormat() const;
    MicronRect printableArea() const;

private:
    Paper m_paper;
    Orientation m_orientation = Orientation::Portrait;
    Margins m_margins;
    QString m_documentName = QStringLiteral("Report");
    bool m_cachePages = true;
    NoDataBehavior m_noData = NoDataBehavior::BlankPage;
    DeviceType m_deviceType = DeviceType::Screen;
    bool m_showPrintDialog = true;
    bool m_showCancelDialog = true;
    bool m_allowPrintToFile = false;
    QString m_defaultFileDevice = QStringLiteral("PDF");
    QString m_defaultFileName = QStringLiteral("($MyDocuments)\\Report.pdf");
    QString m_textFileName;
    bool m_allowPrintToArchive = false;
    QString m_archiveFileName = QStringLiteral("($MyDocuments)\\ReportArchive.raf");
    Device *m_screen = nullptr; // cleared by the device when it goes
};

} // namespace report
