#include "pdftext.h"
#include "report_fixture.h"

#include "core/convert.h"
#include "core/datetime.h"
#include "report/archive.h"
#include "report/devices.h"
#include "report/pipeline.h"
#include "report/render.h"
#include "report/reportrun.h"
#include "report/textmetrics.h"
#include "testenv.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <map>
#include <set>

using namespace report;

namespace {

// Part of the page outside the bands.
constexpr double kTop = 6.35;
constexpr double kLeft = 6.35;
constexpr double kBottom = 8.89;
constexpr double kHeader = 20.0;
constexpr double kGroupHeader = 5.0;
constexpr double kDetail = 5.0;

const Font kArial8 {QStringLiteral("Arial"), 8};

// Lines of three product groups; group A has seven boxes. Group B is too
// tall for what is left of page 1 and has no date.
struct Data
{
    TablePipeline lines {QStringLiteral("Linhas"),
                         {QStringLiteral("GRUPO"), QStringLiteral("CODIGO"), QStringLiteral("DESCRICAO"),
                          QStringLiteral("QTDE"), QStringLiteral("PESO"), QStringLiteral("DATA"),
                          QStringLiteral("OBS")}};
    TablePipeline boxes {QStringLiteral("Caixas"), {QStringLiteral("NUMERO"), QStringLiteral("PESO")}};
    std::map<QString, std::vector<std::pair<QString, double>>> boxesOf;

    Data()
    {
        const QDateTime when(QDate(2026, 3, 5), QTime(14, 7));
        auto add = [&](const QString &group, int code, const QVariant &desc, const QVariant &qty,
                       const QVariant &weight, const QVariant &date, const QVariant &obs = {}) {
            lines.addRow({group, double(code), desc, qty, weight, date, obs});
        };
        for (int i = 0; i < 10; ++i)
            add(QStringLiteral("A"), 100 + i, QStringLiteral("Produto A%1").arg(i), double(i + 1),
                1234.56 + i, when);
        for (int i = 0; i < 20; ++i)
            add(QStringLiteral("B"), 200 + i, QStringLiteral("Produto B%1").arg(i), double(-i), -1234.56 - i, {});
        add(QStringLiteral("C"), 300, QVariant(), QVariant(), 0.5, when);
        add(QStringLiteral("C"), 301, QStringLiteral("Produto C1"), 7.0, 2.25, when,
            QStringLiteral("uma observação longa que ocupa várias linhas da coluna estreita"));
        add(QStringLiteral("C"), 302, QStringLiteral("Produto C2"), 1.0, 1.0, when);
        for (int i = 1; i <= 7; ++i)
            boxesOf[QStringLiteral("A")].push_back({QStringLiteral("CX%1").arg(i, 3, 10, QLatin1Char('0')), i * 10.5});
    }

    void openBoxesOf(const QString &group)
    {
        boxes.clearRows();
        for (const auto &[number, weight] : boxesOf[group])
            boxes.addRow({number, weight});
    }
};

struct Counters
{
    int header = 0;
    int detail = 0;
    int footer = 0;
};

// A report with every band and element kind.
void declare(Report &r, Data &data, Counters &counters)
{
    r.setPaper(Paper::a4(), Orientation::Landscape);
    r.setMargins({kTop, kBottom, kLeft, 6.35});
    r.setDataPipeline(&data.lines);
    r.setDocumentName(QStringLiteral("Teste"));

    Band *title = r.title();
    title->setHeight(8);
    title->addLabel(QStringLiteral("lblTitulo"), QStringLiteral("Abertura"), 0, 1, 40, {QStringLiteral("Arial"), 10});

    Band *header = r.pageHeader();
    header->setHeight(kHeader);
    header->addLabel(QStringLiteral("lblRelatorio"), QStringLiteral("Relatório Teste"), 200, 2, 84.163,
                     {QStringLiteral("Arial"), 14, Bold}, Align::Right);
    header->addLine(QStringLiteral("linha1"), 0, 10, kFullWidth, 0.265);
    header->addLabel(QStringLiteral("lblData"), QStringLiteral("Data:"), 0, 12, 20, {QStringLiteral("Arial"), 8, Italic},
                     Align::Right);
    header->addField(QStringLiteral("fldData"), QStringLiteral("DATA"), 21, 12, 30, {QStringLiteral("Arial"), 8, Italic},
                     Align::Left, QStringLiteral("dd/mm/yyyy hh:mm"));
    header->addRectangle(QStringLiteral("moldura"), 150, 11, 50, 8);
    header->addLabel(QStringLiteral("lblCentro"), QStringLiteral("Centro"), 150, 12.5, 50,
                     {QStringLiteral("Arial"), 8, Bold}, Align::Center);
    header->beforePrint = [&r, &data, &counters](Band &) {
        ++counters.header;
        const bool hasDate = data.lines.value(QStringLiteral("DATA")).isValid();
        r.findElement(QStringLiteral("lblData"))->setVisible(hasDate);
    };

    Group *group = r.addGroup(QStringLiteral("grupo"), QStringLiteral("GRUPO"));
    group->setKeepTogether(true);
    group->header()->setHeight(kGroupHeader);
    group->header()->addField(QStringLiteral("fldGrupo"), QStringLiteral("GRUPO"), 0, 0.5, 20, kArial8);
    Band *footer = group->footer();
    footer->setHeight(3.969);
    footer->setDynamicHeight(true);
    SubReport *sub = footer->addSubReport(QStringLiteral("subCaixas"), 0, 0.265, kFullWidth, 3.704);
    ChildReport &child = sub->report();
    child.setDataPipeline(&data.boxes);
    child.setColumnPositions({0, 32.896, 65.791, 98.687, 131.582, 164.478}, 32.896);
    child.title()->setHeight(0.529);
    child.title()->addLine(QStringLiteral("linhaCaixas"), 0, 0, kFullWidth, 0.265);
    Band *boxDetail = child.detail();
    boxDetail->setHeight(3.704);
    boxDetail->addField(QStringLiteral("fldCaixa"), QStringLiteral("NUMERO"), 0.529, 0.265, 19.579,
                        {QStringLiteral("Arial"), 7});
    boxDetail->addField(QStringLiteral("fldPesoCaixa"), QStringLiteral("PESO"), 20.638, 0.265, 11.113,
                        {QStringLiteral("Arial"), 7}, Align::Right, QStringLiteral("#,0.00"));
    boxDetail->addLine(QStringLiteral("linhaColuna"), 32.279, 0, 0.529, 3.704, Line::Position::Right);
    child.summary()->setHeight(2.646);
    child.summary()->addLine(QStringLiteral("linhaFim"), 0, 0, kFullWidth, 0.265);
    footer->beforePrint = [&data, &counters](Band &) {
        ++counters.footer;
        data.openBoxesOf(data.lines.value(QStringLiteral("GRUPO")).toString());
    };

    Band *detail = r.detail();
    detail->setHeight(kDetail);
    detail->setDynamicHeight(true);
    detail->addField(QStringLiteral("fldCodigo"), QStringLiteral("CODIGO"), 0, 0.5, 15, {QStringLiteral("Arial"), 7, Bold},
                     Align::Right);
    detail->addField(QStringLiteral("fldDescricao"), QStringLiteral("DESCRICAO"), 20, 0.5, 60, kArial8);
    detail->addField(QStringLiteral("fldQtde"), QStringLiteral("QTDE"), 100, 0.5, 20, kArial8, Align::Right,
                     QStringLiteral("#,0;-#,0"));
    auto *weight = detail->addField(QStringLiteral("fldPeso"), QStringLiteral("PESO"), 125, 0.5, 25, kArial8,
                                    Align::Right, QStringLiteral("#,0.00;-#,0.00"));
    weight->setAutoSize(true);
    detail->addMemo(QStringLiteral("memoObs"), QStringLiteral("OBS"), 160, 0.5, 40, 4, kArial8);
    detail->beforePrint = [&counters](Band &) { ++counters.detail; };

    Band *summary = r.summary();
    summary->setHeight(8);
    summary->addLine(QStringLiteral("linhaTotal"), 0, 0, kFullWidth, 0.265);
    summary->addLabel(QStringLiteral("lblTotal"), QStringLiteral("Totais"), 20, 1.5, 30, {QStringLiteral("Arial"), 8, Bold});
    summary->addSum(QStringLiteral("somaQtde"), QStringLiteral("QTDE"), 100, 1.5, 20, {QStringLiteral("Arial"), 8, Bold},
                    Align::Right, QStringLiteral("#,0;-#,0"));
    summary->addSum(QStringLiteral("somaPeso"), QStringLiteral("PESO"), 125, 1.5, 25, {QStringLiteral("Arial"), 8, Bold},
                    Align::Right, QStringLiteral("#,0.00;-#,0.00"));

    Band *pageFooter = r.pageFooter();
    pageFooter->setHeight(5);
    pageFooter->addLine(QStringLiteral("linhaRodape"), 0, 0, kFullWidth, 0.265);
    pageFooter->addLabel(QStringLiteral("lblEmissao"), QStringLiteral("Emissão:"), 200, 0.529, 14, {QStringLiteral("Arial"), 9});
    pageFooter->addSystemVariable(QStringLiteral("varData"), SystemVariable::Kind::Date, 215, 0.529, 16.4,
                                  {QStringLiteral("Arial"), 9});
    pageFooter->addLabel(QStringLiteral("lblPagina"), QStringLiteral("Página:"), 250, 0.529, 10.8, {QStringLiteral("Arial"), 9});
    pageFooter->addSystemVariable(QStringLiteral("varPagina"), SystemVariable::Kind::PageNumber, 270, 0.529, 10,
                                  {QStringLiteral("Arial"), 9}, Align::Right);
}

double parseNumber(const QString &text)
{
    QString plain = text;
    plain.remove(QLatin1Char('.'));
    return core::strToFloat(plain);
}

class ReportEngineTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        testApplication();
        ASSERT_TRUE(dir.isValid());
        declare(report, data, counters);
    }

    PdfText renderToPdf(const QString &name = QStringLiteral("report.pdf"))
    {
        const QString file = dir.filePath(name);
        report.setDeviceType(DeviceType::Pdf);
        report.setTextFileName(file);
        report.print();
        EXPECT_TRUE(QFile::exists(file));
        return PdfText::read(file);
    }

    QTemporaryDir dir;
    Data data;
    Counters counters;
    Report report;
};

TEST_F(ReportEngineTest, TextsStandAtTheirPositionsInTheirFormats)
{
    const PdfText pdf = renderToPdf();
    ASSERT_EQ(pdf.pageCount, 2);
    EXPECT_NEAR(pdf.pageWidth, 296.863, kTolerance);
    EXPECT_NEAR(pdf.pageHeight, 210.079, kTolerance);

    // Title on page 1 only, below the page header.
    const PdfWord title = pdf.one(QStringLiteral("Abertura"));
    EXPECT_EQ(title.page, 1);
    EXPECT_NEAR(title.xMin, kLeft, kTolerance);
    EXPECT_NEAR(title.yMin, kTop + kHeader + 1, kTolerance);

    // Right-aligned header label: its right edge; on every page.
    for (int page = 1; page <= 2; ++page) {
        const PdfWord last = pdf.one(QStringLiteral("Teste"), page);
        EXPECT_NEAR(last.xMax, kLeft + 200 + 84.163, kTolerance);
        EXPECT_NEAR(last.yMin, kTop + 2, kTolerance);
        const PdfWord centre = pdf.one(QStringLiteral("Centro"), page);
        EXPECT_NEAR((centre.xMin + centre.xMax) / 2, kLeft + 175, kTolerance);
    }
    const PdfWord dateLabel = pdf.one(QStringLiteral("Data:"), 1);
    EXPECT_NEAR(dateLabel.xMax, kLeft + 20, kTolerance);
    EXPECT_NEAR(dateLabel.yMin, kTop + 12, kTolerance);
    const PdfWord date = pdf.one(QStringLiteral("05/03/2026"), 1);
    EXPECT_NEAR(date.xMin, kLeft + 21, kTolerance);
    EXPECT_EQ(pdf.one(QStringLiteral("14:07"), 1).page, 1);

    // First detail line: group header above it.
    const double firstLine = kTop + kHeader + 8 + kGroupHeader;
    const PdfWord code = pdf.one(QStringLiteral("100"));
    EXPECT_NEAR(code.xMax, kLeft + 15, kTolerance);
    EXPECT_NEAR(code.yMin, firstLine + 0.5, kTolerance);
    const PdfWord desc = pdf.one(QStringLiteral("A0"));
    EXPECT_NEAR(desc.yMin, firstLine + 0.5, kTolerance);
    const auto row = pdf.inRow(1, firstLine, firstLine + kDetail);
    QStringList texts;
    for (const PdfWord &w : row)
        texts << w.text;
    EXPECT_TRUE(texts.contains(QStringLiteral("1.234,56"))) << texts.join(u' ').toStdString();
    const PdfWord weight = pdf.one(QStringLiteral("1.234,56"));
    EXPECT_NEAR(weight.xMax, kLeft + 150, kTolerance);
    EXPECT_NEAR(weight.yMin, firstLine + 0.5, kTolerance);

    // Negative numbers carry a leading minus; second line of group B.
    const PdfWord negative = pdf.one(QStringLiteral("-1.235,56"));
    EXPECT_EQ(negative.page, 2);
    EXPECT_NEAR(negative.xMax, kLeft + 150, kTolerance);
    EXPECT_EQ(pdf.find(QStringLiteral("-1"), 2).size(), 1u);

    // Page footer: page number right-aligned, run date.
    const QString today = core::formatDateTime(QStringLiteral("dd/mm/yyyy"), core::now());
    for (int page = 1; page <= 2; ++page) {
        const double footerTop = pdf.pageHeight - kBottom - 5;
        PdfWord number;
        for (const PdfWord &w : pdf.inRow(page, footerTop, footerTop + 5)) {
            if (w.xMin > kLeft + 265)
                number = w;
        }
        EXPECT_EQ(number.text, QString::number(page));
        EXPECT_NEAR(number.xMax, kLeft + 280, kTolerance);
        EXPECT_NEAR(number.yMin, footerTop + 0.529, kTolerance);
        const PdfWord emitted = pdf.one(today, page);
        EXPECT_NEAR(emitted.xMin, kLeft + 215, kTolerance);
    }
}

TEST_F(ReportEngineTest, EmptyValuesPrintNothingAndEventsHideElements)
{
    const PdfText pdf = renderToPdf();
    ASSERT_EQ(pdf.pageCount, 2);
    // Group B has no date: the header event hides "Data:" on page 2, and the
    // field itself prints nothing.
    EXPECT_TRUE(pdf.find(QStringLiteral("Data:"), 2).empty());
    const auto headerRow = pdf.inRow(2, kTop + 11, kTop + 16);
    for (const PdfWord &w : headerRow)
        EXPECT_EQ(w.text, QStringLiteral("Centro")) << w.text.toStdString();
    // Line 300 has neither description nor quantity.
    const PdfWord code = pdf.one(QStringLiteral("300"));
    const auto row = pdf.inRow(code.page, code.yMin, code.yMax);
    QStringList texts;
    for (const PdfWord &w : row)
        texts << w.text;
    EXPECT_EQ(texts, QStringList({QStringLiteral("300"), QStringLiteral("0,50")}));
}

TEST_F(ReportEngineTest, GroupsKeepTogether)
{
    const PdfText pdf = renderToPdf();
    ASSERT_EQ(pdf.pageCount, 2);
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(pdf.one(QStringLiteral("A%1").arg(i)).page, 1);
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(pdf.one(QStringLiteral("B%1").arg(i)).page, 2);
    // Group B starts at the top of page 2, under its group header.
    EXPECT_NEAR(pdf.one(QStringLiteral("B0")).yMin, kTop + kHeader + kGroupHeader + 0.5, kTolerance);
    EXPECT_NEAR(pdf.one(QStringLiteral("B"), 2).yMin, kTop + kHeader + 0.5, kTolerance);
    // Group C fits under B on page 2.
    EXPECT_EQ(pdf.one(QStringLiteral("C1")).page, 2);
}

TEST_F(ReportEngineTest, SevenBoxesFillARowOfSixAndARowOfOne)
{
    const PdfText pdf = renderToPdf();
    const double lefts[] = {0, 32.896, 65.791, 98.687, 131.582, 164.478};
    std::vector<PdfWord> boxes;
    for (int i = 1; i <= 7; ++i)
        boxes.push_back(pdf.one(QStringLiteral("CX%1").arg(i, 3, 10, QLatin1Char('0'))));
    for (int i = 0; i < 7; ++i) {
        EXPECT_EQ(boxes[size_t(i)].page, 1);
        EXPECT_NEAR(boxes[size_t(i)].xMin, kLeft + lefts[i % 6] + 0.529, kTolerance) << i;
    }
    for (int i = 1; i < 6; ++i)
        EXPECT_NEAR(boxes[size_t(i)].yMin, boxes[0].yMin, 0.01);
    EXPECT_NEAR(boxes[6].yMin - boxes[0].yMin, 3.704, kTolerance);
    // Under the last line of group A: footer top + subreport top + title.
    const double footerTop = kTop + kHeader + 8 + kGroupHeader + 10 * kDetail;
    EXPECT_NEAR(boxes[0].yMin, footerTop + 0.265 + 0.529 + 0.265, kTolerance);
    // Weight of box 7, right-aligned in its column.
    const PdfWord weight = pdf.one(QStringLiteral("73,50"));
    EXPECT_NEAR(weight.xMax, kLeft + 20.638 + 11.113, kTolerance);
    EXPECT_NEAR(weight.yMin, boxes[6].yMin, 0.01);
    // Group B prints no boxes: its first line sits right under its header.
    EXPECT_TRUE(pdf.find(QStringLiteral("CX001"), 2).empty());
}

TEST_F(ReportEngineTest, SumsEqualThePrintedValues)
{
    const PdfText pdf = renderToPdf();
    double quantities = 0;
    double weights = 0;
    std::vector<PdfWord> quantityTotal, weightTotal;
    const PdfWord totals = pdf.one(QStringLiteral("Totais"));
    for (const PdfWord &w : pdf.words) {
        const bool quantityColumn = std::abs(w.xMax - (kLeft + 120)) < kTolerance;
        const bool weightColumn = std::abs(w.xMax - (kLeft + 150)) < kTolerance;
        const bool isTotal = w.page == totals.page && std::abs(w.yMin - totals.yMin) < 0.5;
        if (quantityColumn)
            (isTotal ? (void)quantityTotal.push_back(w) : (void)(quantities += parseNumber(w.text)));
        if (weightColumn)
            (isTotal ? (void)weightTotal.push_back(w) : (void)(weights += parseNumber(w.text)));
    }
    ASSERT_EQ(quantityTotal.size(), 1u);
    ASSERT_EQ(weightTotal.size(), 1u);
    EXPECT_DOUBLE_EQ(parseNumber(quantityTotal[0].text), quantities);
    EXPECT_NEAR(parseNumber(weightTotal[0].text), weights, 0.001);
    EXPECT_EQ(quantityTotal[0].text, QStringLiteral("-127")); // 55 - 190 + 7 + 1 (line 300 adds nothing)
    EXPECT_EQ(report.element<SumField>(QStringLiteral("somaQtde"))->value(), -127.0);
}

TEST_F(ReportEngineTest, MemoWrapsAndStretchesItsBand)
{
    const PdfText pdf = renderToPdf();
    const PdfWord first = pdf.one(QStringLiteral("observação"));
    const PdfWord last = pdf.one(QStringLiteral("estreita"));
    EXPECT_NEAR(first.xMin, kLeft + 160 + 10, 15); // second word of the first line
    EXPECT_GT(last.yMin, first.yMin + 3);          // later lines
    const PdfWord line301 = pdf.one(QStringLiteral("301"));
    const PdfWord line302 = pdf.one(QStringLiteral("302"));
    const double grown = line302.yMin - line301.yMin;
    EXPECT_GT(grown, kDetail + 3);
    EXPECT_LE(last.yMax, line302.yMin + 0.5);
}

TEST_F(ReportEngineTest, AnEmptyReportGivesOneBlankPage)
{
    data.lines.clearRows();
    const PdfText pdf = renderToPdf();
    EXPECT_EQ(pdf.pageCount, 1);
    EXPECT_TRUE(pdf.words.empty());
    EXPECT_EQ(counters.header, 0);
}

TEST_F(ReportEngineTest, FontsAreEmbeddedSubsetsOfLiberationSans)
{
    renderToPdf();
    const QString pdf = dir.filePath(QStringLiteral("report.pdf"));
    const auto fonts = readPdfFonts(pdf);
    ASSERT_EQ(fonts.size(), 3u); // regular, bold, italic
    for (const PdfFont &font : fonts) {
        // A subset's name starts with its tag ("ABCDEF+LiberationSans").
        EXPECT_TRUE(font.name.section(QLatin1Char('+'), -1).startsWith(QStringLiteral("LiberationSans"))) << font.name.toStdString();
        EXPECT_TRUE(font.embedded) << font.name.toStdString();
        EXPECT_TRUE(font.subset) << font.name.toStdString();
    }
    // Only the glyphs used are embedded: the whole file is smaller than one
    // complete font.
    const qint64 fullFont = QFileInfo(QStringLiteral("/usr/share/fonts/truetype/liberation/LiberationSans-Regular.ttf")).size();
    ASSERT_GT(fullFont, 0);
    EXPECT_LT(QFileInfo(pdf).size(), fullFont);
}

TEST_F(ReportEngineTest, PagesAreGeneratedOnDemandAndKept)
{
    auto run = report.startRun();
    ASSERT_NE(run->page(0), nullptr);
    EXPECT_EQ(run->availablePageCount(), 1);
    EXPECT_FALSE(run->isComplete());
    // Group B was laid out to find it does not fit page 1 (and page 2 was
    // begun for it); group C waits.
    EXPECT_EQ(counters.detail, 30);
    EXPECT_EQ(counters.header, 2);
    ASSERT_NE(run->page(1), nullptr);
    EXPECT_EQ(run->page(2), nullptr);
    EXPECT_TRUE(run->isComplete());
    const Counters done = counters;
    EXPECT_EQ(done.detail, 33);
    EXPECT_EQ(done.footer, 3);
    // Going back never generates again.
    run->page(0);
    run->page(1);
    EXPECT_EQ(counters.detail, done.detail);
    EXPECT_EQ(counters.header, done.header);
    EXPECT_EQ(run->page(0)->number, 1);
    EXPECT_EQ(run->page(1)->number, 2);
}

TEST_F(ReportEngineTest, EventFailureEndsTheRunAndRaises)
{
    report.detail()->beforePrint = [](Band &) { throw core::Exception(QStringLiteral("ORA-00942: table or view does not exist")); };
    auto run = report.startRun();
    EXPECT_THROW(run->page(0), core::Exception);
    EXPECT_TRUE(run->isComplete());
    EXPECT_TRUE(run->failed());
    EXPECT_EQ(run->page(0), nullptr);
    // A PDF that fails leaves no file behind.
    report.setDeviceType(DeviceType::Pdf);
    report.setTextFileName(dir.filePath(QStringLiteral("falha.pdf")));
    EXPECT_THROW(report.print(), core::Exception);
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("falha.pdf"))));
}

TEST_F(ReportEngineTest, ArchiveReadsBackTheSamePages)
{
    const QString archive = dir.filePath(QStringLiteral("relatorio.raf"));
    report.setArchiveFileName(archive);
    report.setDeviceType(DeviceType::Archive);
    report.print();
    auto doc = ArchiveDocument::load(archive);
    auto run = report.startRun();
    ASSERT_EQ(doc->pageCount(), run->pageCount());
    for (int i = 0; i < doc->pageCount(); ++i) {
        const Page *a = doc->page(i);
        const Page *b = run->page(i);
        ASSERT_EQ(a->items.size(), b->items.size());
        for (size_t k = 0; k < a->items.size(); ++k) {
            EXPECT_EQ(a->items[k].text(), b->items[k].text());
            EXPECT_EQ(a->items[k].x, b->items[k].x);
            EXPECT_EQ(a->items[k].y, b->items[k].y);
        }
    }
    // And prints like the report.
    writePdf(*doc, dir.filePath(QStringLiteral("arquivo.pdf")));
    const PdfText fromArchive = PdfText::read(dir.filePath(QStringLiteral("arquivo.pdf")));
    const PdfText direct = renderToPdf();
    ASSERT_EQ(fromArchive.words.size(), direct.words.size());
    for (size_t i = 0; i < direct.words.size(); ++i) {
        EXPECT_EQ(fromArchive.words[i].text, direct.words[i].text);
        EXPECT_NEAR(fromArchive.words[i].xMin, direct.words[i].xMin, 0.01);
    }
    // Something else is refused with a clear error.
    QFile junk(dir.filePath(QStringLiteral("junk.raf")));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write("not an archive");
    junk.close();
    EXPECT_THROW(ArchiveDocument::load(junk.fileName()), core::Exception);
}

// A page painted at 100 dpi on a white image, as the preview paints it.
QImage paintAt100Dpi(const PageSource &source, const Page &page)
{
    constexpr double kDpi = 100;
    const PageFormat format = source.pageFormat();
    QImage image(qRound(toMm(format.width) / 25.4 * kDpi), qRound(toMm(format.height) / 25.4 * kDpi),
                 QImage::Format_ARGB32);
    image.setDotsPerMeterX(qRound(kDpi / 0.0254));
    image.setDotsPerMeterY(qRound(kDpi / 0.0254));
    image.fill(Qt::white);
    QPainter painter(&image);
    renderPage(painter, page, source.fonts(), QPointF(0, 0), kDpi / 25.4);
    painter.end();
    return image;
}

// Every page of the report, with texts cut by their boxes and a filled frame
// added, paints pixel for pixel as tests/report/data/pagina-N.png (painted
// when the engine was first released; KEVRA_UPDATE_REFERENCES=1 paints them
// anew). The run's date is hidden: it changes every day.
TEST_F(ReportEngineTest, PagesPaintPixelForPixelAsTheReferenceImages)
{
    report.findElement(QStringLiteral("varData"))->setVisible(false);
    Band *header = report.pageHeader();
    header->addLabel(QStringLiteral("lblCortado"), QStringLiteral("um texto longo demais para a sua caixa"), 60, 12, 18,
                     kArial8);
    header->addLabel(QStringLiteral("lblCortadoDireita"), QStringLiteral("outro texto longo demais para a caixa"), 82,
                     12, 18, kArial8, Align::Right);
    Rectangle *frame = header->addRectangle(QStringLiteral("fundo"), 105, 11, 30, 8);
    frame->setFillColor(QColor(220, 230, 255));
    frame->setPenColor(QColor(0, 0, 128));

    auto run = report.startRun();
    const int pages = run->pageCount();
    ASSERT_GE(pages, 2);
    const bool update = qEnvironmentVariable("KEVRA_UPDATE_REFERENCES") == QLatin1String("1");
    for (int i = 0; i < pages; ++i) {
        const QImage painted = paintAt100Dpi(*run, *run->page(i));
        const QString reference = testenv::sourceDir() + QStringLiteral("/tests/report/data/pagina-%1.png").arg(i + 1);
        if (update) {
            ASSERT_TRUE(painted.save(reference));
            continue;
        }
        const QImage expected = QImage(reference).convertToFormat(QImage::Format_ARGB32);
        ASSERT_FALSE(expected.isNull()) << reference.toStdString();
        const bool same = painted == expected;
        if (!same)
            painted.save(dir.filePath(QStringLiteral("pagina-%1.png").arg(i + 1)));
        EXPECT_TRUE(same) << "page " << i + 1 << " differs from " << reference.toStdString();
    }
}

// A generated document keeps each text and style once, shared by all its
// pages, and its items stay small.
TEST_F(ReportEngineTest, PagesKeepEachTextAndStyleOnce)
{
    static_assert(sizeof(DrawItem) <= 32);
    auto run = report.startRun();
    const int pages = run->pageCount();
    ASSERT_GE(pages, 2);
    QHash<QString, const char16_t *> texts;
    std::map<std::pair<QRgb, Microns>, const DrawStyle *> styles; // colour and pen of unfilled, unclipped items
    int repeated = 0;
    for (int i = 0; i < pages; ++i) {
        const Page *page = run->page(i);
        EXPECT_EQ(page->store, run->page(0)->store);
        for (const DrawItem &item : page->items) {
            if (!item.text().isEmpty()) {
                const QString text = item.text().toString();
                if (texts.contains(text)) {
                    EXPECT_EQ(texts.value(text), item.text().utf16()) << text.toStdString();
                    ++repeated;
                } else {
                    texts.insert(text, item.text().utf16());
                }
            }
            if (!item.clipped && item.fill() == 0) {
                const auto [where, added] = styles.try_emplace({item.color(), item.pen()}, &item.style());
                EXPECT_EQ(where->second, &item.style());
            }
        }
    }
    EXPECT_GE(repeated, 5); // the page header's texts on the second page
}

// Views of kept texts stay valid and equal while the store grows past many
// chunks, for short, empty and long texts alike.
TEST(ReportDrawStore, KeptTextsNeverMove)
{
    DrawStore store;
    std::vector<std::pair<QString, QStringView>> kept;
    const QString longText(50000, QLatin1Char('x'));
    for (int i = 0; i < 20000; ++i) {
        const QString text = i % 1000 == 0 ? longText + QString::number(i) : QStringLiteral("texto %1").arg(i);
        kept.emplace_back(text, store.text(text));
    }
    EXPECT_TRUE(store.text(QString()).isEmpty());
    for (const auto &[text, view] : kept) {
        ASSERT_EQ(view, QStringView(text));
        EXPECT_EQ(store.text(text).utf16(), view.utf16());
    }
}

// A run printed without a viewer starts a new store for texts and styles
// as the texts of its pages add up, so that what it keeps stays flat; its
// pages paint exactly as the pages of a run that keeps everything.
TEST_F(ReportEngineTest, PrintingStartsNewStoresAndPaintsTheSamePages)
{
    for (int i = 0; i < 1500; ++i)
        data.lines.addRow({QStringLiteral("D"), double(400 + i),
                           QStringLiteral("Produto D%1 com uma descrição longa demais para a coluna").arg(i), 1.0,
                           2.0 + i, QVariant(), QVariant()});
    auto kept = report.startRun();
    const int pages = kept->pageCount();
    auto streamed = report.startRun();
    streamed->setKeepPages(false);
    std::set<const DrawStore *> stores;
    for (int i = 0; i < pages; ++i) {
        const Page *page = streamed->page(i);
        ASSERT_NE(page, nullptr);
        stores.insert(page->store.get());
        EXPECT_TRUE(paintAt100Dpi(*streamed, *page) == paintAt100Dpi(*kept, *kept->page(i))) << "page " << i + 1;
        streamed->releasePagesBefore(i + 1);
    }
    EXPECT_EQ(streamed->page(pages), nullptr);
    EXPECT_GT(stores.size(), size_t(1));
    EXPECT_EQ(kept->page(0)->store, kept->page(pages - 1)->store);
}

TEST(ReportSettings, DeviceNamesAndFileNames)
{
    EXPECT_EQ(deviceTypeFromName(QStringLiteral("Screen")), DeviceType::Screen);
    EXPECT_EQ(deviceTypeFromName(QStringLiteral("printer")), DeviceType::Printer);
    EXPECT_EQ(deviceTypeFromName(QStringLiteral("PDF")), DeviceType::Pdf);
    EXPECT_EQ(deviceTypeFromName(QStringLiteral("ArchiveFile")), DeviceType::Archive);
    EXPECT_THROW(deviceTypeFromName(QStringLiteral("Fax")), core::Exception);
    const QString expanded = expandFileName(QStringLiteral("($MyDocuments)\\Report.pdf"));
    EXPECT_TRUE(expanded.endsWith(QStringLiteral("/Report.pdf"))) << expanded.toStdString();
    EXPECT_FALSE(expanded.contains(QLatin1Char('\\')));
    EXPECT_EQ(expandFileName(QStringLiteral("/tmp/a\\b.pdf")), QStringLiteral("/tmp/a\\b.pdf"));
    Report r;
    EXPECT_NEAR(r.printableWidth(), 210.079 - 12.7, 0.001);
    r.setPaper(Paper::a4(), Orientation::Landscape);
    EXPECT_NEAR(r.printableWidth(), 284.163, 0.001);
}

} // namespace

TEST(ReportTextMetrics, WidthsAreTheShapedWidthsOfTheWholeText)
{
    testApplication();
    // Every pair of printable Latin-1 characters, and texts with characters
    // measured by shaping (tabs, soft hyphens, combining marks, other
    // scripts), in the report's faces: the width is the whole text's shaped
    // advance at the measuring size, scaled and rounded to micrometres.
    QStringList texts = {QStringLiteral("Sumário de Inventário"), QStringLiteral("1.234.567,89"),
                         QStringLiteral("fi fl ff ffi office"), QStringLiteral("a\tb"), QStringLiteral("con\u00adtagem"),
                         QStringLiteral("e\u0301"), QStringLiteral("Ωμέγα"), QStringLiteral("Łódź Ŕ ſ"),
                         QStringLiteral("PRESUNTO COZIDO S/ CAPA 3,5KG - CX 4 UN")};
    QString latin1;
    for (char16_t c = 0x20; c < 0x180; ++c) {
        if (c < 0x7f || c >= 0xa0)
            latin1 += QChar(c);
    }
    for (QChar a : latin1) {
        for (QChar b : {QChar(u'a'), QChar(u'f'), QChar(u'i'), QChar(u'l'), QChar(u'T'), QChar(u'7'), QChar(u' ')})
            texts << QString(a) + b << QString(b) + a;
    }
    texts << latin1;

    TextMetrics metrics;
    for (const Font &font : {Font(QStringLiteral("Arial"), 8), Font(QStringLiteral("Arial"), 8, Bold),
                             Font(QStringLiteral("Arial"), 9, Italic), Font(QStringLiteral("Arial"), 12.5, Bold | Italic),
                             Font(QStringLiteral("Times New Roman"), 10), Font(QStringLiteral("Courier New"), 10)}) {
        const QFont measured = makeQFont(font, 1000);
        const QFontMetricsF reference(measured);
        const double scale = font.size * kMicronsPerPoint / 1000.0;
        for (const QString &text : texts) {
            SCOPED_TRACE(font.family.toStdString() + " " + std::to_string(font.size) + " " + std::to_string(font.style) + ": " + text.toStdString());
            EXPECT_EQ(metrics.width(font, text), Microns(std::lround(reference.horizontalAdvance(text) * scale)));
        }
        EXPECT_EQ(metrics.ascent(font), Microns(std::lround(reference.ascent() * scale)));
        EXPECT_EQ(metrics.lineHeight(font), Microns(std::lround((reference.ascent() + reference.descent()) * scale)));
    }
}

TEST_F(ReportEngineTest, PrintingLetsGoOfPrintedPagesUnlessAViewerKeepsThem)
{
    // A run shown in a viewer keeps its pages for going back.
    auto kept = report.startRun();
    writePdf(*kept, dir.filePath(QStringLiteral("mantidas.pdf")));
    ASSERT_NE(kept->page(0), nullptr);
    EXPECT_EQ(kept->page(0)->number, 1);

    // A run printed without a viewer lets each page go once printed; the
    // same pages come out.
    auto streamed = report.startRun();
    streamed->setKeepPages(false);
    writePdf(*streamed, dir.filePath(QStringLiteral("liberadas.pdf")));
    EXPECT_TRUE(streamed->isComplete());
    EXPECT_EQ(streamed->availablePageCount(), kept->availablePageCount());
    EXPECT_THROW(streamed->page(0), core::Exception);
    const PdfText a = PdfText::read(dir.filePath(QStringLiteral("mantidas.pdf")));
    const PdfText b = PdfText::read(dir.filePath(QStringLiteral("liberadas.pdf")));
    ASSERT_EQ(a.words.size(), b.words.size());
    for (size_t i = 0; i < a.words.size(); ++i) {
        EXPECT_EQ(a.words[i].text, b.words[i].text);
        EXPECT_DOUBLE_EQ(a.words[i].xMin, b.words[i].xMin);
        EXPECT_DOUBLE_EQ(a.words[i].yMin, b.words[i].yMin);
    }
}
