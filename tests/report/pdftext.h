#pragma once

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
};
std::vector<PdfFont> readPdfFonts(const QString &pdfFile);
