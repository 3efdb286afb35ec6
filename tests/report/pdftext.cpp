#include "pdftext.h"

#include <QProcess>
#include <QRegularExpression>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

namespace {

constexpr double kMmPerPoint = 25.4 / 72.0;

QString run(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(60000) || process.exitCode() != 0) {
        ADD_FAILURE() << program.toStdString() << " failed: " << process.readAllStandardError().toStdString();
        return {};
    }
    return QString::fromUtf8(process.readAllStandardOutput());
}

} // namespace

PdfText PdfText::read(const QString &pdfFile)
{
    PdfText result;
    QXmlStreamReader xml(run(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), pdfFile, QStringLiteral("-")}));
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement())
            continue;
        if (xml.name() == QLatin1String("page")) {
            ++result.pageCount;
            if (result.pageCount == 1) {
                result.pageWidth = xml.attributes().value(QLatin1String("width")).toDouble() * kMmPerPoint;
                result.pageHeight = xml.attributes().value(QLatin1String("height")).toDouble() * kMmPerPoint;
            }
        } else if (xml.name() == QLatin1String("word")) {
            PdfWord word;
            word.page = result.pageCount;
            const auto a = xml.attributes();
            word.xMin = a.value(QLatin1String("xMin")).toDouble() * kMmPerPoint;
            word.yMin = a.value(QLatin1String("yMin")).toDouble() * kMmPerPoint;
            word.xMax = a.value(QLatin1String("xMax")).toDouble() * kMmPerPoint;
            word.yMax = a.value(QLatin1String("yMax")).toDouble() * kMmPerPoint;
            word.text = xml.readElementText();
            result.words.push_back(word);
        }
    }
    return result;
}

std::vector<PdfWord> PdfText::find(const QString &text, int page) const
{
    std::vector<PdfWord> found;
    for (const PdfWord &w : words) {
        if (w.text == text && (page == 0 || w.page == page))
            found.push_back(w);
    }
    return found;
}

PdfWord PdfText::one(const QString &text, int page) const
{
    const auto found = find(text, page);
    EXPECT_EQ(found.size(), 1u) << "word " << text.toStdString() << " on page " << page;
    return found.empty() ? PdfWord() : found.front();
}

std::vector<PdfWord> PdfText::onPage(int page) const
{
    std::vector<PdfWord> found;
    for (const PdfWord &w : words) {
        if (w.page == page)
            found.push_back(w);
    }
    return found;
}

std::vector<PdfWord> PdfText::inRow(int page, double top, double bottom) const
{
    std::vector<PdfWord> found;
    for (const PdfWord &w : words) {
        const double middle = (w.yMin + w.yMax) / 2;
        if (w.page == page && middle >= top && middle <= bottom)
            found.push_back(w);
    }
    return found;
}

std::vector<PdfFont> readPdfFonts(const QString &pdfFile)
{
    std::vector<PdfFont> fonts;
    const QStringList lines = run(QStringLiteral("pdffonts"), {pdfFile}).split(QLatin1Char('\n'));
    // name type encoding emb sub uni object ID
    for (int i = 2; i < lines.size(); ++i) {
        const QStringList parts = lines[i].split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
        if (parts.size() < 7)
            continue;
        PdfFont font;
        font.name = parts.first();
        font.embedded = parts[parts.size() - 5] == QLatin1String("yes");
        font.subset = parts[parts.size() - 4] == QLatin1String("yes");
        font.toUnicode = parts[parts.size() - 3] == QLatin1String("yes");
        fonts.push_back(font);
    }
    return fonts;
}

QImage renderPdfPage(const QString &pdfFile, int page, int dpi)
{
    QProcess process;
    const QString number = QString::number(page);
    process.start(QStringLiteral("pdftoppm"), {QStringLiteral("-gray"), QStringLiteral("-r"), QString::number(dpi),
                                               QStringLiteral("-f"), number, QStringLiteral("-l"), number, pdfFile});
    if (!process.waitForFinished(60000) || process.exitCode() != 0) {
        ADD_FAILURE() << "pdftoppm failed: " << process.readAllStandardError().toStdString();
        return {};
    }
    QImage image;
    image.loadFromData(process.readAllStandardOutput(), "PGM");
    return image.convertToFormat(QImage::Format_Grayscale8);
}

PixelDifference comparePages(const QImage &a, const QImage &b)
{
    PixelDifference result;
    result.sameSize = !a.isNull() && a.size() == b.size();
    if (!result.sameSize)
        return result;
    qint64 sum = 0;
    for (int y = 0; y < a.height(); ++y) {
        const uchar *la = a.constScanLine(y);
        const uchar *lb = b.constScanLine(y);
        for (int x = 0; x < a.width(); ++x) {
            const int difference = qAbs(int(la[x]) - int(lb[x]));
            sum += difference;
            if (difference > 64)
                ++result.differing;
        }
    }
    result.pixels = qint64(a.width()) * a.height();
    result.mean = double(sum) / double(result.pixels);
    return result;
}
