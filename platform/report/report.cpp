/*
 * Holds a report's page geometry and output settings and sends the report to a screen, a printer,
 * a PDF file or an archive. print() chooses the target by m_deviceType, makes a run with
 * startRun() and hands it to the matching device. The page measures are worked out from the
 * current paper, orientation and margins on each call, so a changed setting shows in the next one.
 */
#include "report/report.h"

#include "core/errors.h"
#include "core/safefile.h"
#include "report/archive.h"
#include "report/devices.h"
#include "report/reportrun.h"

#include <QPrinter>

namespace report {

DeviceType deviceTypeFromName(const QString &name)
{
    const QString n = name.trimmed();
    if (n.compare(QLatin1String("Screen"), Qt::CaseInsensitive) == 0)
        return DeviceType::Screen;
    if (n.compare(QLatin1String("Printer"), Qt::CaseInsensitive) == 0)
        return DeviceType::Printer;
    if (n.compare(QLatin1String("PDF"), Qt::CaseInsensitive) == 0)
        return DeviceType::Pdf;
    // Both spellings are read, but deviceTypeName() gives back only "ArchiveFile".
    if (n.compare(QLatin1String("ArchiveFile"), Qt::CaseInsensitive) == 0 || n.compare(QLatin1String("Archive"), Qt::CaseInsensitive) == 0)
        return DeviceType::Archive;
    throw core::Exception(QStringLiteral("Dispositivo de relatório desconhecido: '%1'").arg(name));
}

QString deviceTypeName(DeviceType type)
{
    switch (type) {
    case DeviceType::Screen:
        return QStringLiteral("Screen");
    case DeviceType::Printer:
        return QStringLiteral("Printer");
    case DeviceType::Pdf:
        return QStringLiteral("PDF");
    case DeviceType::Archive:
        return QStringLiteral("ArchiveFile");
    }
    // Reached only by a value that no case names, such as one cast from an integer; the result is
    // a null string.
    return {};
}

Report::Report(QObject *parent)
    : QObject(parent)
{
}

Report::~Report() = default;

void Report::setPaper(const Paper &paper, Orientation orientation)
{
    m_paper = paper;
    m_orientation = orientation;
}

QSizeF Report::pageSize() const
{
    // The paper keeps its own width and height and is turned only here: 210 x 297 becomes 297 x
    // 210 in landscape.
    return m_orientation == Orientation::Landscape ? QSizeF(m_paper.height, m_paper.width)
                                                   : QSizeF(m_paper.width, m_paper.height);
}

double Report::printableWidth() const
{
    // Taken from printableArea() instead of the millimetre settings, so the two cannot disagree.
    return toMm(printableArea().width);
}

PageFormat Report::pageFormat() const
{
    const QSizeF size = pageSize();
    return {fromMm(size.width()), fromMm(size.height()), m_orientation == Orientation::Landscape};
}

MicronRect Report::printableArea() const
{
    const PageFormat format = pageFormat();
    MicronRect area;
    area.left = fromMm(m_margins.left);
    area.top = fromMm(m_margins.top);
    // Margins are converted to micrometres before subtracting: 210 mm with 10 mm on each side
    // gives 210000 - 10000 - 10000 = 190000.
    area.width = format.width - area.left - fromMm(m_margins.right);
    area.height = format.height - area.top - fromMm(m_margins.bottom);
    return area;
}

PrintOptions Report::printOptions() const
{
    // m_showPrintDialog is not among the options, because print() itself decides by it whether the
    // dialog is used.
    PrintOptions options;
    options.allowPrintToFile = m_allowPrintToFile;
    options.defaultFileName = m_defaultFileName;
    options.allowPrintToArchive = m_allowPrintToArchive;
    options.showCancelDialog = m_showCancelDialog;
    return options;
}

std::shared_ptr<ReportRun> Report::startRun()
{
    return std::make_shared<ReportRun>(*this);
}

void Report::print(QWidget *dialogParent)
{
    switch (m_deviceType) {
    case DeviceType::Screen:
        // Checked before startRun(), so no run is made when there is no viewer to take it.
        if (!m_screen)
            throw core::Exception(QStringLiteral("Nenhuma janela de visualização mostra o relatório '%1'").arg(m_documentName));
        m_screen->receive(startRun());
        return;
    case DeviceType::Printer: {
        auto run = startRun();
        run->setKeepPages(false); // no viewer: pages go once printed
        if (m_showPrintDialog) {
            // The dialog is given the run itself and not the shared pointer, so the local `run`
            // must hold it until the call returns.
            printWithDialog(printOptions(), *run, 1, dialogParent);
        } else {
            QPrinter printer(QPrinter::HighResolution);
            setUpPrinter(printer, *run);
            PrinterDevice(printer, m_showCancelDialog, dialogParent).receive(run);
        }
        return;
    }
    case DeviceType::Pdf: {
        if (m_textFileName.isEmpty())
            throw core::Exception(QStringLiteral("Nenhum nome de arquivo informado para o PDF"));
        auto run = startRun();
        run->setKeepPages(false);
        PdfDevice(m_textFileName).receive(run);
        return;
    }
    case DeviceType::Archive:
        // Here, as for the screen, setKeepPages() is not called, so the run stays with its
        // default.
        ArchiveDevice(expandFileName(m_archiveFileName)).receive(startRun());
        return;
    }
}

} // namespace report
