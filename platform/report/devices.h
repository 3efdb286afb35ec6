#pragma once

#include <QString>

#include <memory>

class QPrinter;
class QWidget;

namespace report {

class PageSource;

// Where a report's pages go. A report knows no device: it produces pages
// (display lists, through a PageSource), and a device takes them, the same
// road for each: the screen (Viewer), a printer (PrinterDevice), a PDF file
// (PdfDevice, whose page content pdfcontent builds), an archive file
// (ArchiveDevice). Screen and printer paint the display lists through
// renderPage (render.h).
class Device
{
public:
    virtual ~Device();
    // Takes the pages of one run, from the first. Returns false when the
    // user cancelled; failures raise.
    virtual bool receive(const std::shared_ptr<PageSource> &pages) = 0;
};

// Writes every page to a PDF file at exactly the path given.
class PdfDevice : public Device
{
public:
    explicit PdfDevice(const QString &fileName)
        : m_fileName(fileName)
    {
    }
    bool receive(const std::shared_ptr<PageSource> &pages) override;

private:
    QString m_fileName;
};

// Prints on a printer that is set up already (printPages).
class PrinterDevice : public Device
{
public:
    PrinterDevice(QPrinter &printer, bool cancelDialog, QWidget *parent)
        : m_printer(printer)
        , m_cancelDialog(cancelDialog)
        , m_parent(parent)
    {
    }
    bool receive(const std::shared_ptr<PageSource> &pages) override;

private:
    QPrinter &m_printer;
    bool m_cancelDialog;
    QWidget *m_parent;
};

// Writes the pages to an archive file, to be shown again later.
class ArchiveDevice : public Device
{
public:
    explicit ArchiveDevice(const QString &fileName)
        : m_fileName(fileName)
    {
    }
    bool receive(const std::shared_ptr<PageSource> &pages) override;

private:
    QString m_fileName;
};

// "($MyDocuments)" becomes the user's documents folder; backslashes become
// slashes.
QString expandFileName(const QString &fileName);

// What the print dialog offers, from the report's settings.
struct PrintOptions
{
    bool allowPrintToFile = false;
    QString defaultFileName; // may hold "($MyDocuments)"
    bool allowPrintToArchive = false;
    bool showCancelDialog = true;
};

// Writes every page to a PDF file at exactly this path (fonts embedded as
// subsets). Raises core::Exception when the file cannot be written.
void writePdf(PageSource &source, const QString &fileName);

// Prints pages fromPage..toPage (from 1; 0 means to the end) on a printer
// that is set up already. Shows a cancel dialog when asked; returns false
// when the user cancelled.
bool printPages(PageSource &source, QPrinter &printer, int fromPage = 1, int toPage = 0,
                bool cancelDialog = false, QWidget *parent = nullptr);

// The report's print dialog over a source: printer, pages (all, range,
// the current page), copies, and printing to a file when the report allows
// it (PDF by default, the report's default file name; a name ending in
// ".raf" writes an archive when archives are allowed). Returns false when
// the user cancelled the dialog or the printing.
bool printWithDialog(const PrintOptions &options, PageSource &source, int currentPage, QWidget *parent);

// Sets up a printer for the source's paper: full page, no margins.
void setUpPrinter(QPrinter &printer, const PageSource &source);

} // namespace report
