#pragma once

#include <QString>

class QPrinter;
class QWidget;

namespace report {

class PageSource;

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
