// The report's own PDF writer against Qt's PDF engine on the same display
// lists: the same words at the same places, embedded font subsets with
// ToUnicode maps, near-identical pixels, pages let go as they are written.

#include "pdftext.h"
#include "qtreference.h"
#include "report_fixture.h"

#include "core/safefile.h"
#include "report/devices.h"
#include "report/pagesource.h"
#include "report/pdfwriter.h"

#include <QBuffer>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace report;

namespace {

// Positions of words read back from both PDFs agree to this (millimetres).
constexpr double kSamePlace = 0.05;

// A few pages drawn as the engine draws them: texts in the report's faces
// (accents, f-ligatures, a sign only another font has, underlined, coloured,
// clipped), lines and rectangles.
class TestPages : public PageSource
{
public:
    explicit TestPages(int pageCount)
    {
        for (int n = 1; n <= pageCount; ++n) {
            Page page;
            page.number = n;
            page.store = m_store;
            const quint16 regular = m_fonts.indexOf(Font(QStringLiteral("Arial"), 8));
            const quint16 bold = m_fonts.indexOf(Font(QStringLiteral("Arial"), 14, Bold));
            const quint16 italic = m_fonts.indexOf(Font(QStringLiteral("Arial"), 9, Italic));
            const quint16 small = m_fonts.indexOf(Font(QStringLiteral("Arial"), 7));
            const quint16 underlined = m_fonts.indexOf(Font(QStringLiteral("Arial"), 8, Underline));
            const quint16 serif = m_fonts.indexOf(Font(QStringLiteral("Times New Roman"), 10, Bold | Italic));
            text(page, bold, 240000, 12000, QStringLiteral("Sumário de Inventário"));
            line(page, 6350, 17000, 290513, 17000, 265);
            text(page, regular, 6350, 25000, QStringLiteral("Açúcar Maçã Café ÂNGULO São João ação"));
            text(page, italic, 6350, 32000, QStringLiteral("Descrição: filé fino, office, affluent"));
            text(page, small, 150000, 32000, QStringLiteral("1.234.567,89 -98.765,43 0,50"));
            text(page, underlined, 6350, 40000, QStringLiteral("Sublinhado até o fim"));
            text(page, serif, 6350, 50000, QStringLiteral("Página %1 de Relatório").arg(n));
            text(page, regular, 150000, 50000, QStringLiteral("Conferido ✓ Ωμέγα"));
            // Glyph codes that a literal string must escape: E, F, y and *
            // are glyphs 0x28, 0x29, 0x5C and 0x0D, the quote 0x0A.
            text(page, regular, 220000, 50000, QStringLiteral("FEy*'yEF"));
            DrawItem red;
            red.kind = DrawItem::Kind::Text;
            red.font = regular;
            red.x = 150000;
            red.y = 60000;
            DrawStyle redStyle;
            redStyle.color = qRgb(200, 0, 0);
            red.setStyle(m_store->style(redStyle));
            red.setText(m_store->text(QStringLiteral("Divergência em vermelho")));
            page.items.push_back(red);
            DrawItem clipped = red;
            clipped.y = 70000;
            clipped.clipped = true;
            DrawStyle clipBox; // the clip box relative to the text's position
            clipBox.clip = MicronRect {150000 - clipped.x, 66000 - clipped.y, 30000, 6000};
            clipped.setStyle(m_store->style(clipBox));
            clipped.setText(m_store->text(QStringLiteral("Cortada LONGE_DA_CAIXA_VISÍVEL")));
            page.items.push_back(clipped);
            DrawItem frame;
            frame.kind = DrawItem::Kind::Rect;
            frame.x = 132557;
            frame.y = 80000;
            frame.setX2(50800);
            frame.setY2(13229);
            DrawStyle frameStyle;
            frameStyle.pen = 265;
            frameStyle.fill = qRgb(220, 220, 255);
            frame.setStyle(m_store->style(frameStyle));
            page.items.push_back(frame);
            DrawItem blue;
            blue.kind = DrawItem::Kind::Line;
            blue.x = 200000;
            blue.setX2(200000);
            blue.y = 80000;
            blue.setY2(120000);
            DrawStyle blueStyle;
            blueStyle.pen = 529;
            blueStyle.color = qRgb(0, 0, 200);
            blue.setStyle(m_store->style(blueStyle));
            page.items.push_back(blue);
            for (int row = 0; row < 12; ++row) {
                for (int column = 0; column < 6; ++column) {
                    const Microns left = 6350 + column * 32896;
                    const Microns top = 130000 + row * 3704;
                    text(page, small, left + 529, top + 2800, QString::number(100000 + row * 6 + column));
                    text(page, small, left + 20638, top + 2800, QStringLiteral("%1,%2").arg(row + 10).arg(column * 7));
                    line(page, left + 32279, top, left + 32279, top + 3704, 265);
                }
            }
            m_pages.push_back(std::move(page));
        }
    }

    QString documentName() const override { return QStringLiteral("Relatório de teste"); }
    PageFormat pageFormat() const override { return PageFormat {296863, 210079, true}; }
    const FontTable &fonts() const override { return m_fonts; }
    const Page *page(int index) override
    {
        EXPECT_GE(index, m_released) << "a page asked for after it was let go";
        return index < int(m_pages.size()) ? &m_pages[size_t(index)] : nullptr;
    }
    int availablePageCount() const override { return int(m_pages.size()); }
    bool isComplete() const override { return true; }
    void releasePagesBefore(int index) override { m_released = qMax(m_released, index); }

    int released() const { return m_released; }

private:
    void text(Page &page, quint16 font, Microns x, Microns y, const QString &text)
    {
        DrawItem item;
        item.kind = DrawItem::Kind::Text;
        item.font = font;
        item.x = x;
        item.y = y;
        item.setText(m_store->text(text));
        page.items.push_back(item);
    }
    void line(Page &page, Microns x1, Microns y1, Microns x2, Microns y2, Microns pen)
    {
        DrawItem item;
        item.kind = DrawItem::Kind::Line;
        item.x = x1;
        item.y = y1;
        item.setX2(x2);
        item.setY2(y2);
        DrawStyle style;
        style.pen = pen;
        item.setStyle(m_store->style(style));
        page.items.push_back(item);
    }

    FontTable m_fonts;
    std::shared_ptr<DrawStore> m_store = std::make_shared<DrawStore>();
    std::vector<Page> m_pages;
    int m_released = 0;
};

// Words and boxes of two PDFs agree.
void expectSameWords(const QString &ours, const QString &reference)
{
    const PdfText a = PdfText::read(ours);
    const PdfText b = PdfText::read(reference);
    EXPECT_EQ(a.pageCount, b.pageCount);
    EXPECT_NEAR(a.pageWidth, b.pageWidth, 0.001);
    EXPECT_NEAR(a.pageHeight, b.pageHeight, 0.001);
    ASSERT_EQ(a.words.size(), b.words.size());
    for (size_t i = 0; i < a.words.size(); ++i) {
        const PdfWord &x = a.words[i];
        const PdfWord &y = b.words[i];
        SCOPED_TRACE("word " + std::to_string(i) + " " + y.text.toStdString());
        EXPECT_EQ(x.page, y.page);
        EXPECT_EQ(x.text, y.text);
        EXPECT_NEAR(x.xMin, y.xMin, kSamePlace);
        EXPECT_NEAR(x.xMax, y.xMax, kSamePlace);
        EXPECT_NEAR(x.yMin, y.yMin, kSamePlace);
        EXPECT_NEAR(x.yMax, y.yMax, kSamePlace);
    }
}

class PdfWriterTest : public ::testing::Test
{
protected:
    void SetUp() override { testApplication(); }

    QString path(const char *name) const { return dir.filePath(QLatin1String(name)); }

    QTemporaryDir dir;
};

TEST_F(PdfWriterTest, WordsFontsAndPixelsMatchQtsPdfEngine)
{
    TestPages reference(3);
    writeQtReferencePdf(reference, path("qt.pdf"));
    TestPages pages(3);
    writePdf(pages, path("nosso.pdf"));
    EXPECT_EQ(pages.released(), 3); // every page let go once written

    expectSameWords(path("nosso.pdf"), path("qt.pdf"));

    // Accented words come back as they were drawn.
    const PdfText text = PdfText::read(path("nosso.pdf"));
    for (const char *word : {"Açúcar", "Maçã", "Café", "ÂNGULO", "João", "ação", "Descrição:", "filé", "office,",
                             "affluent", "Divergência", "Página", "Ωμέγα", "✓"})
        EXPECT_EQ(text.find(QString::fromUtf8(word), 1).size(), 1u) << word;

    // Fonts: embedded subsets with ToUnicode maps.
    const auto fonts = readPdfFonts(path("nosso.pdf"));
    ASSERT_GE(fonts.size(), 5u);
    for (const PdfFont &font : fonts) {
        SCOPED_TRACE(font.name.toStdString());
        EXPECT_TRUE(font.embedded);
        EXPECT_TRUE(font.subset);
        EXPECT_TRUE(font.toUnicode);
    }

    // Pixels at 100 dpi: the same page, up to the edges of glyphs and lines
    // (the two files place outlines identically; what differs is how
    // the rasteriser anti-aliases glyphs hinted from a different program).
    for (int page = 1; page <= 3; ++page) {
        const PixelDifference difference = comparePages(renderPdfPage(path("nosso.pdf"), page, 100),
                                                        renderPdfPage(path("qt.pdf"), page, 100));
        ASSERT_TRUE(difference.sameSize);
        EXPECT_LT(difference.mean, 0.5) << "page " << page;
        EXPECT_LT(double(difference.differing) / double(difference.pixels), 0.001) << "page " << page;
    }
}

// The decompressed content stream of a page of a PDF written by us.
QByteArray pageContent(const QByteArray &pdf, int page)
{
    static const QRegularExpression contents(QStringLiteral("/Type /Page .*?/Contents (\\d+) 0 R"));
    auto pages = contents.globalMatch(QString::fromLatin1(pdf));
    QString object;
    for (int n = 1; n <= page && pages.hasNext(); ++n)
        object = pages.next().captured(1);
    const QByteArray head = object.toLatin1() + " 0 obj\n<< /Length ";
    const qsizetype start = pdf.indexOf(head);
    if (object.isEmpty() || start < 0)
        return QByteArray();
    const qsizetype lengthAt = start + head.size();
    const qsizetype length = pdf.mid(lengthAt, pdf.indexOf(' ', lengthAt) - lengthAt).toLongLong();
    const qsizetype data = pdf.indexOf("stream\n", lengthAt) + 7;
    // qUncompress takes the expected size first; it grows past it as needed.
    QByteArray packed("\0\1\0\0", 4);
    packed += pdf.mid(data, length);
    return qUncompress(packed);
}

TEST_F(PdfWriterTest, PageContentMovesTextsRelativelyAndCodesGlyphsInBinary)
{
    TestPages pages(2);
    writePdf(pages, path("compacto.pdf"));
    QFile file(path("compacto.pdf"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray content = pageContent(file.readAll(), 2);
    ASSERT_FALSE(content.isEmpty());

    // Every text is placed with a move from the text before, none with a
    // whole text matrix, and its glyphs are a literal string of two-byte
    // codes, not hex.
    const qsizetype shows = content.count(" Tj\n");
    EXPECT_GT(shows, 100);
    EXPECT_EQ(content.count(" Td ("), shows);
    EXPECT_EQ(content.count(" Tm "), 0);
    EXPECT_EQ(content.count("> Tj"), 0);
    // Texts on one baseline move only across: the second number is 0.
    EXPECT_GT(content.count(" 0 Td ("), shows / 2);
    // Code bytes that are delimiters, the escape or ends of line are
    // escaped; the word made of them reads back.
    for (const char *escaped : {"\\(", "\\)", "\\\\", "\\r", "\\n"})
        EXPECT_TRUE(content.contains(escaped)) << escaped;
    EXPECT_FALSE(content.contains('\r'));
    const PdfText text = PdfText::read(path("compacto.pdf"));
    EXPECT_EQ(text.find(QStringLiteral("FEy*'yEF"), 2).size(), 1u);
    // The numbers of the second page's rows read back at their places.
    const PdfWord last = text.one(QStringLiteral("100071"), 2);
    const PdfWord first = text.one(QStringLiteral("100000"), 2);
    EXPECT_NEAR(last.xMin - first.xMin, 5 * 32.896, kSamePlace);
    EXPECT_NEAR(last.yMin - first.yMin, 11 * 3.704, kSamePlace);
}

TEST_F(PdfWriterTest, PageRangesCancellingAndAFullDevice)
{
    // Pages 2 to 3 only: page 1 is generated but not written.
    {
        TestPages pages(4);
        QFile file(path("faixa.pdf"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        PdfWriter writer(file);
        std::vector<int> reported;
        EXPECT_TRUE(writer.write(pages, 2, 3, [&](int number) {
            reported.push_back(number);
            return true;
        }));
        file.close();
        EXPECT_EQ(reported, std::vector<int>({2, 3}));
        const PdfText text = PdfText::read(path("faixa.pdf"));
        EXPECT_EQ(text.pageCount, 2);
        EXPECT_EQ(text.find(QStringLiteral("2"), 1).size(), 1u);
    }
    // Stopped after page 1: false, and no complete PDF.
    {
        TestPages pages(4);
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        PdfWriter writer(buffer);
        EXPECT_FALSE(writer.write(pages, 1, 0, [](int number) { return number < 1; }));
        buffer.close();
        buffer.open(QIODevice::ReadOnly);
        EXPECT_FALSE(core::isCompletePdf(buffer));
    }
    // A device that takes only so much: a write error, never success.
    {
        class SmallDevice : public QIODevice
        {
        public:
            qint64 readData(char *, qint64) override { return -1; }
            qint64 writeData(const char *, qint64 length) override
            {
                if (m_taken + length > 20000)
                    return -1;
                m_taken += length;
                return length;
            }
            qint64 m_taken = 0;
        } device;
        device.open(QIODevice::WriteOnly);
        TestPages pages(40);
        PdfWriter writer(device);
        EXPECT_THROW(writer.write(pages), core::FileWriteError);
    }
    // An empty range still makes a document of one blank page.
    {
        TestPages pages(1);
        QFile file(path("vazio2.pdf"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        PdfWriter writer(file);
        EXPECT_TRUE(writer.write(pages, 5, 6));
        file.close();
        const PdfText text = PdfText::read(path("vazio2.pdf"));
        EXPECT_EQ(text.pageCount, 1);
        EXPECT_TRUE(text.words.empty());
    }
}

} // namespace
