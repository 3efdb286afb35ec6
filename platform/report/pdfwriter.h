#pragma once

#include <QString>

#include <functional>
#include <memory>

class QIODevice;

namespace report {

class PageSource;

// Writes the pages of a source to a PDF on a device: the drawing of each page
// goes straight from its display list to the page's content stream (texts at
// the positions the engine measured, lines, rectangles, clips, colours), the
// fonts are embedded as TrueType subsets with a ToUnicode map, so the text
// stays extractable. Pages are generated on the calling thread while a worker
// thread builds, compresses and writes the pages before them; each page is
// let go once handed over, so memory stays flat in the number of pages.
class PdfWriter
{
public:
    // The device must be open for writing; it must not be used by anyone
    // else until write() returns.
    explicit PdfWriter(QIODevice &device);
    ~PdfWriter();
    PdfWriter(const PdfWriter &) = delete;
    PdfWriter &operator=(const PdfWriter &) = delete;

    // Document information; the title defaults to the source's document name.
    void setTitle(const QString &title);
    void setCreator(const QString &creator);

    // Called on the calling thread after each page to be written was
    // generated, with its number (from 1); false stops the writing.
    using Progress = std::function<bool(int pageNumber)>;

    // Writes pages fromPage..toPage (from 1; 0: to the end) as one document
    // (an empty range writes one blank page). Returns false when progress
    // stopped it (the device then holds an incomplete file). Raises
    // core::FileWriteError when the device does not take what is written;
    // errors of page generation pass on. Call once.
    bool write(PageSource &source, int fromPage = 1, int toPage = 0, const Progress &progress = {});

private:
    struct Private;
    std::unique_ptr<Private> d;
};

} // namespace report
