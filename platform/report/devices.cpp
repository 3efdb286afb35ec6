#include "report/devices.h"

#include "core/errors.h"
#include "core/safefile.h"
#include "core/workprogress.h"
#include "report/archive.h"
#include "report/pagesource.h"
#include "report/pdfwriter.h"
#include "report/render.h"
#include "report/report.h"

#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QProgressDialog>

namespace report {

namespace {

QPageLayout layoutFor(const PageSource &source, QPageSize::SizeMatchPolicy match)
{
    const PageFormat format = source.pageFormat();
    const double w = toMm(format.landscape ? format.height : format.width);
    const double h = toMm(format.landscape ? format.width : format.height);
    const QPageSize size(QSizeF(w, h), QPageSize::Millimeter, QString(), match);
    return QPageLayout(size, format.landscape ? QPageLayout::Landscape : QPageLayout::Portrait, QMarginsF());
}

// The cancel dialog of a print: "Imprimindo página N".
std::unique_ptr<QProgressDialog> progressDialog(const PageSource &source, QWidget *parent)
{
    auto progress = std::make_unique<QProgressDialog>(QStringLiteral("Imprimindo..."), QStringLiteral("Cancelar"), 0, 0,
                                                      parent);
    progress->setWindowTitle(source.documentName());
    progress->setWindowModality(Qt::WindowModal);
    progress->setMinimumDuration(500);
    return progress;
}

// Shows the page being printed; false when the user cancelled.
bool showProgress(QProgressDialog &progress, int number)
{
    // A new label text lays the dialog out again: only worth it on screen.
    if (number == 1 || progress.isVisible())
        progress.setLabelText(QStringLiteral("Imprimindo página %1").arg(number));
    progress.setValue(0);
    return !progress.wasCanceled();
}

// Writes pages from..to (from 1; 0: to the end) to a PDF file at exactly this
// path, through a file beside it that takes its place once it holds the
// whole PDF. Returns false when the user cancelled in the progress dialog.
bool writePdfFile(PageSource &source, const QString &fileName, int from, int to, QProgressDialog *progress)
{
    struct Cancelled
    {
    };
    try {
        core::writeDeviceThenReplace(
            fileName,
            [&](QIODevice &file) {
                PdfWriter writer(file);
                writer.setTitle(source.documentName());
                writer.setCreator(QStringLiteral("Kevra"));
                bool written = false;
                try {
                    int pages = 0;
                    written = writer.write(source, from, to, [&](int number) {
                        pages = number - from + 1;
                        core::notifyWork({core::WorkPhase::Pages, pages});
                        return !progress || showProgress(*progress, number);
                    });
                    if (written)
                        core::notifyWork({core::WorkPhase::Writing, pages});
                } catch (const core::FileWriteError &) {
                    // The file did not take what was written: the replacing
                    // file reports why and leaves the old file in place.
                    return;
                }
                if (!written)
                    throw Cancelled();
            },
            core::isCompletePdf);
    } catch (const Cancelled &) {
        return false;
    }
    return true;
}

} // namespace

void writePdf(PageSource &source, const QString &fileName)
{
    writePdfFile(source, fileName, 1, 0, nullptr);
}

void setUpPrinter(QPrinter &printer, const PageSource &source)
{
    printer.setDocName(source.documentName());
    printer.setFullPage(true);
    printer.setPageLayout(layoutFor(source, QPageSize::FuzzyMatch));
}

bool printPages(PageSource &source, QPrinter &printer, int fromPage, int toPage, bool cancelDialog,
                QWidget *parent)
{
    fromPage = qMax(1, fromPage);
    std::unique_ptr<QProgressDialog> progress;
    if (cancelDialog)
        progress = progressDialog(source, parent);
    QPainter painter;
    if (!painter.begin(&printer))
        throw core::Exception(QStringLiteral("Não foi possível iniciar a impressão de '%1'").arg(source.documentName()));
    const double pixelsPerMm = printer.resolution() / 25.4;
    bool first = true;
    try {
        for (int number = fromPage; toPage <= 0 || number <= toPage; ++number) {
            const Page *page = source.page(number - 1);
            if (!page)
                break;
            if (!first)
                printer.newPage();
            first = false;
            renderPage(painter, *page, source.fonts(), QPointF(0, 0), pixelsPerMm);
            source.releasePagesBefore(number);
            if (progress && !showProgress(*progress, number)) {
                printer.abort();
                painter.end();
                return false;
            }
        }
    } catch (...) {
        printer.abort();
        painter.end();
        throw;
    }
    painter.end();
    return true;
}

bool printWithDialog(const PrintOptions &options, PageSource &source, int currentPage, QWidget *parent)
{
    QPrinter printer(QPrinter::HighResolution);
    setUpPrinter(printer, source);
    if (options.allowPrintToFile) {
        // The file box of the dialog offers the default file; the default
        // destination stays the system's printer when there is one.
        printer.setOutputFileName(expandFileName(options.defaultFileName));
        printer.setOutputFormat(QPrinter::NativeFormat);
    }
    QPrintDialog dialog(&printer, parent);
    dialog.setWindowTitle(QStringLiteral("Imprimir"));
    QAbstractPrintDialog::PrintDialogOptions dialogOptions = QAbstractPrintDialog::PrintPageRange | QAbstractPrintDialog::PrintCurrentPage | QAbstractPrintDialog::PrintCollateCopies | QAbstractPrintDialog::PrintShowPageSize;
    if (options.allowPrintToFile || options.allowPrintToArchive)
        dialogOptions |= QAbstractPrintDialog::PrintToFile;
    dialog.setOptions(dialogOptions);
    const int lastPage = source.isComplete() ? qMax(1, source.availablePageCount()) : 9999;
    dialog.setMinMax(1, lastPage);
    dialog.setFromTo(1, lastPage);
    if (dialog.exec() != QDialog::Accepted)
        return false;

    int from = 1;
    int to = 0;
    switch (dialog.printRange()) {
    case QAbstractPrintDialog::PageRange:
        from = dialog.fromPage();
        to = dialog.toPage();
        break;
    case QAbstractPrintDialog::CurrentPage:
        from = to = qMax(1, currentPage);
        break;
    default:
        break;
    }

    const QString outputFile = printer.outputFileName();
    if (!outputFile.isEmpty() && outputFile.endsWith(QLatin1String(".raf"), Qt::CaseInsensitive) && options.allowPrintToArchive) {
        writeArchive(source, outputFile);
        return true;
    }
    if (outputFile.isEmpty() || printer.outputFormat() != QPrinter::PdfFormat)
        return printPages(source, printer, from, to, options.showCancelDialog, parent);
    if (!options.allowPrintToFile)
        throw core::Exception(QStringLiteral("Este relatório não permite imprimir em arquivo."));

    // The PDF goes to a file beside the chosen one, which takes its place
    // once it holds the whole PDF.
    std::unique_ptr<QProgressDialog> progress;
    if (options.showCancelDialog)
        progress = progressDialog(source, parent);
    return writePdfFile(source, outputFile, from, to, progress.get());
}

} // namespace report
