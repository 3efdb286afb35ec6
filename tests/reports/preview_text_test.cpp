// The summary's texts on the screen end where the PDF's end: the preview
// at its own zooms ("Largura da Página", "Página Inteira") on the screens a
// clerk uses, compared word by word with `pdftotext -bbox` of the print.

#include "sumario_fixture.h"

#include "U_Preview.h"
#include "U_RSumarioInventarioFisico.h"

#include "lookup/C_PesquisaGlobal5.h"
#include "report/pagesource.h"
#include "report/render.h"
#include "report/viewer.h"
#include "ui/application.h"
#include "ui/combobox.h"

#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace sumario_test;

namespace {

constexpr double kMmPerPoint = 25.4 / 72.0;

struct PdfWord
{
    QString text;
    double left = 0; // mm from the page's top-left corner
    double right = 0;
    double bottom = 0;
};

// The words of the PDF's first page with their boxes.
std::vector<PdfWord> pdfWords(const QString &pdfFile)
{
    QProcess pdftotext;
    pdftotext.start(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), QStringLiteral("-f"), QStringLiteral("1"),
                                                  QStringLiteral("-l"), QStringLiteral("1"), pdfFile, QStringLiteral("-")});
    if (!pdftotext.waitForFinished(30000) || pdftotext.exitCode() != 0) {
        ADD_FAILURE() << "pdftotext -bbox failed on " << pdfFile.toStdString();
        return {};
    }
    static const QRegularExpression word(QStringLiteral(
        R"re(<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)</word>)re"));
    std::vector<PdfWord> words;
    const QString xml = QString::fromUtf8(pdftotext.readAllStandardOutput());
    for (auto it = word.globalMatch(xml); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        QString text = m.captured(5);
        text.replace(QLatin1String("&amp;"), QLatin1String("&")).replace(QLatin1String("&lt;"), QLatin1String("<"));
        words.push_back({text, m.captured(1).toDouble() * kMmPerPoint, m.captured(3).toDouble() * kMmPerPoint,
                         m.captured(4).toDouble() * kMmPerPoint});
    }
    return words;
}

// Columns of the image that hold ink: first and last, or -1.
std::pair<int, int> inkColumns(const QImage &image)
{
    int first = -1;
    int last = -1;
    for (int y = 0; y < image.height(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            if (qGray(line[x]) < 160) {
                first = first < 0 ? x : qMin(first, x);
                last = qMax(last, x);
            }
        }
    }
    return {first, last};
}

struct Screen
{
    const char *name;
    int width;
    int height;
};

// The preview fills the screen: its page area is the screen less the
// toolbar and the status line.
constexpr Screen kScreens[] = {{"1024x768", 1024, 768}, {"1280x800", 1280, 800}, {"1280x1024", 1280, 1024}, {"1366x768", 1366, 768}, {"1440x900", 1440, 900}, {"1600x900", 1600, 900}, {"1680x1050", 1680, 1050}, {"1920x1080", 1920, 1080}};

class PreviewTextTest : public SumarioScreenSuite
{
};

// Every text of page 1, drawn alone and unclipped at the zoom's scale, ends
// within a screen pixel of where the PDF's word ends and starts where it
// starts: the clip box the page gives each text then never eats a letter.
TEST_F(PreviewTextTest, TextsAtTheDefaultZoomsEndWhereThePdfsEnd)
{
    QTemporaryDir pasta;
    const QString pdf = pasta.filePath(QStringLiteral("sumario.pdf"));
    printToPdf(form, QString::number(kInventarioCompleto), false, pdf);
    const std::vector<PdfWord> palavras = pdfWords(pdf);
    ASSERT_GT(palavras.size(), 50u);

    int conferidos = 0;
    uitest::ModalScript script;
    script.when(QStringLiteral("F_Preview"), [&](uitest::FormDriver &preview) {
        report::Viewer *viewer = F_Preview->ppViewer1;
        ASSERT_EQ(F_Preview->AdrockComboBox1->text(), QStringLiteral("Largura da Página"));
        // A report with lines shows them, not the sentence for an empty one.
        EXPECT_TRUE(!F_Preview->avisoSemLinhas() || !F_Preview->avisoSemLinhas()->isVisible());
        const report::Page *pagina = viewer->pageSource()->page(0);
        ASSERT_NE(pagina, nullptr);
        const report::FontTable &fontes = viewer->pageSource()->fonts();
        for (const Screen &tela : kScreens) {
            F_Preview->resize(tela.width, tela.height);
            uitest::processEvents();
            for (const auto setting : {report::Viewer::ZoomSetting::PageWidth, report::Viewer::ZoomSetting::WholePage}) {
                viewer->setZoomSetting(setting);
                const double escala = viewer->pixelsPerMm();
                const double pixel = 1.0 / escala; // mm
                const char *zoom = setting == report::Viewer::ZoomSetting::PageWidth ? "Largura da Página" : "Página Inteira";
                for (const report::DrawItem &item : pagina->items) {
                    if (item.kind != report::DrawItem::Kind::Text)
                        continue;
                    const QString texto = item.text().toString().trimmed();
                    if (texto.isEmpty())
                        continue;
                    const QStringList partes = texto.split(QLatin1Char(' '), Qt::SkipEmptyParts);
                    const double xMm = item.x / 1000.0;
                    const double yMm = item.y / 1000.0;
                    // The PDF's first and last word of the text, on its line.
                    const PdfWord *primeira = nullptr;
                    const PdfWord *ultima = nullptr;
                    for (const PdfWord &p : palavras) {
                        if (qAbs(p.bottom - yMm) > 2.0)
                            continue;
                        if (p.text == partes.first() && (!primeira || qAbs(p.left - xMm) < qAbs(primeira->left - xMm)))
                            primeira = &p;
                    }
                    if (!primeira)
                        continue;
                    for (const PdfWord &p : palavras) {
                        if (qAbs(p.bottom - yMm) > 2.0 || p.text != partes.last() || p.left < primeira->left - 0.01)
                            continue;
                        if (!ultima || p.left < ultima->left)
                            ultima = &p;
                    }
                    if (!ultima)
                        continue;

                    // The text alone, unclipped, in an image around its place.
                    const double esquerda = primeira->left - 5.0;
                    const double topo = yMm - 8.0;
                    QImage imagem(qCeil((ultima->right - esquerda + 10.0) * escala), qCeil(12.0 * escala),
                                  QImage::Format_ARGB32_Premultiplied);
                    imagem.fill(Qt::white);
                    report::Page so;
                    so.store = pagina->store;
                    so.earlierStore = pagina->earlierStore;
                    report::DrawItem copia = item;
                    copia.clipped = false;
                    so.items.push_back(copia);
                    {
                        QPainter painter(&imagem);
                        report::renderPage(painter, so, fontes, QPointF(-esquerda * escala, -topo * escala), escala, 1.0);
                    }
                    const auto [primeiraColuna, ultimaColuna] = inkColumns(imagem);
                    ASSERT_GE(ultimaColuna, 0) << texto.toStdString();
                    const double inicio = esquerda + primeiraColuna / escala;
                    const double fim = esquerda + (ultimaColuna + 1) / escala;
                    EXPECT_LE(fim, ultima->right + pixel + 0.05)
                        << tela.name << " " << zoom << ": \"" << texto.toStdString() << "\" ends at " << fim
                        << " mm on the screen, at " << ultima->right << " mm in the PDF (a pixel is " << pixel << " mm)";
                    EXPECT_GE(inicio, primeira->left - pixel - 0.3)
                        << tela.name << " " << zoom << ": \"" << texto.toStdString() << "\" starts at " << inicio
                        << " mm on the screen, at " << primeira->left << " mm in the PDF";
                    ++conferidos;
                }
            }
        }
        // Back to the window as it opened, for the picture.
        viewer->setZoomSetting(report::Viewer::ZoomSetting::PageWidth);
        F_Preview->resize(1280, 1024);
        uitest::processEvents();
        EXPECT_TRUE(uitest::saveScreenshot(F_Preview, screensFolder() + QStringLiteral("/F_Preview_largura_da_pagina.png")));
        viewer->setZoomSetting(report::Viewer::ZoomSetting::WholePage);
        uitest::processEvents();
        EXPECT_TRUE(uitest::saveScreenshot(F_Preview, screensFolder() + QStringLiteral("/F_Preview_pagina_inteira.png")));
        preview.press(Qt::Key_Escape);
        preview.form()->hide();
    });
    driver->click(QStringLiteral("B_Visualiza"));
    EXPECT_EQ(script.shownCount(QStringLiteral("F_Preview")), 1);
    // Header, headings, lines and totals of page 1, at every screen and zoom.
    EXPECT_GT(conferidos, int(std::size(kScreens)) * 2 * 40);
}

} // namespace
