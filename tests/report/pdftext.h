#pragma once

#include <QImage>
#include <QString>
#include <QStringList>

#include <vector>

// Words of a PDF with their boxes, read with `pdftotext -bbox`. Positions are
// millimetres from the page's top-left corner.
struct PdfWord
{
    int page = 0; // from 1
    QString text;
    double xMin = 0, yMin = 0, xMax = 0, yMax = 0;
};

struct PdfText
{
    int pageCount = 0;
    double pageWidth = 0, pageHeight = 0; // millimetres, first page
    std::vector<PdfWord> words;

    static PdfText read(const QString &pdfFile);

    std::vector<PdfWord> find(const QString &text, int page = 0) const;
    // The one word with that text (fails the test otherwise).
    PdfWord one(const QString &text, int page = 0) const;
    std::vector<PdfWord> onPage(int page) const;
    // Words whose vertical middle lies between top and bottom.
    std::vector<PdfWord> inRow(int page, double top, double bottom) const;
};

// Fonts of a PDF as `pdffonts` lists them: name, embedded, subset.
struct PdfFont
{
    QString name;
    bool embedded = false;
    bool subset = false;
    bool toUnicode = false;
};
std::vector<PdfFont> readPdfFonts(const QString &pdfFile);

// A page of a PDF rendered by `pdftoppm` in grey at dpi (page from 1).
QImage renderPdfPage(const QString &pdfFile, int page, int dpi);

// How far two renderings of a page are apart: pixels whose grey differs by
// more than a quarter of the scale, and the mean difference (0..255).
struct PixelDifference
{
    qint64 pixels = 0;
    qint64 differing = 0;
    double mean = 0;
    bool sameSize = false;
};
PixelDifference comparePages(const QImage &a, const QImage &b);
