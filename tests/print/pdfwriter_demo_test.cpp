// The demo plant's inventory with label details, previewed through the
// report form: its pages written by our PDF writer read back as those Qt's
// PDF engine paints (words and boxes, fonts, pixels).

#include "pdftext.h"
#include "qtreference.h"
#include "uitest.h"

#include "U_RSumarioInventarioFisico.h"

#include "host/demodata.h"
#include "host/hostdatabase.h"
#include "host/sqlitefile.h"

#include "db/database.h"
#include "lookup/C_PesquisaGlobal5.h"
#include "report/devices.h"
#include "report/pagesource.h"
#include "report/viewer.h"
#include "ui/buttons.h"
#include "ui/edit.h"
#include "ui/useractions.h"

#include <QRandomGenerator>
#include <QTemporaryDir>

#include "testenv.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

namespace {

constexpr double kSamePlace = 0.05; // millimetres

TEST(PdfWriterDemo, LabelDetailsReadBackAsQtsPdfEngineDrawsThem)
{
    uitest::application();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("demo.db"));
    const host::Login login {QStringLiteral("DEMO"), testenv::randomPassword(16)};
    const QString rolePassword = testenv::randomPassword(29);
    host::createHostDatabase(path, host::HostDatabaseSetup {login, rolePassword, db::HashCost::Minimal});
    {
        host::SqliteFile file(path);
        host::loadDemoData(file);
    }
    db::Handle handle = host::openHostSession(db::Session::defaultSession(), path, login, rolePassword, 1);
    db::TDatabase database;
    database.setDatabaseName(QStringLiteral("Data_Base"));
    database.setHandle(handle);
    ui::Application::instance()->createForm(F_PesquisaGlobal5);
    auto *form = ui::create<TF_RSumarioInventarioFisico>(nullptr);
    form->show();
    form->edtInventario->setFocus();
    form->edtInventario->setText(QStringLiteral("1"));
    form->cbCaixas->setChecked(true);

    const QString ours = dir.filePath(QStringLiteral("nosso.pdf"));
    const QString qt = dir.filePath(QStringLiteral("qt.pdf"));
    int pages = 0;
    ui::UserScript script;
    script.when(QStringLiteral("TF_Preview"), [&](ui::UserActions &preview) {
        auto *viewer = preview.window()->findChild<report::Viewer *>();
        if (viewer && viewer->pageSource()) {
            pages = viewer->pageSource()->pageCount();
            report::writePdf(*viewer->pageSource(), ours);
            writeQtReferencePdf(*viewer->pageSource(), qt);
        }
        preview.click(QStringLiteral("B_Sair"));
    });
    ui::UserActions(form).click(QStringLiteral("B_Visualiza"));
    ui::Application::instance()->processMessages();
    form->free();
    ui::Application::instance()->processMessages();
    delete F_PesquisaGlobal5;
    F_PesquisaGlobal5 = nullptr;
    database.closeDataSets();
    database.setHandle(nullptr);
    db::Session::defaultSession().closeHandle(handle);
    ASSERT_GT(pages, 0);

    const PdfText a = PdfText::read(ours);
    const PdfText b = PdfText::read(qt);
    EXPECT_EQ(a.pageCount, pages);
    EXPECT_EQ(a.pageCount, b.pageCount);
    EXPECT_NEAR(a.pageWidth, b.pageWidth, 0.001);
    EXPECT_NEAR(a.pageHeight, b.pageHeight, 0.001);
    ASSERT_EQ(a.words.size(), b.words.size());
    ASSERT_GT(a.words.size(), 100u);
    double furthest = 0;
    for (size_t i = 0; i < a.words.size(); ++i) {
        SCOPED_TRACE("word " + std::to_string(i) + " " + b.words[i].text.toStdString());
        EXPECT_EQ(a.words[i].page, b.words[i].page);
        EXPECT_EQ(a.words[i].text, b.words[i].text);
        for (const auto &[x, y] : {std::pair {a.words[i].xMin, b.words[i].xMin}, std::pair {a.words[i].xMax, b.words[i].xMax},
                                   std::pair {a.words[i].yMin, b.words[i].yMin}, std::pair {a.words[i].yMax, b.words[i].yMax}}) {
            EXPECT_NEAR(x, y, kSamePlace);
            furthest = qMax(furthest, qAbs(x - y));
        }
    }
    std::printf("%zu palavras; maior distância %.4f mm\n", a.words.size(), furthest);
    // The report's own words, accents included.
    for (const char *word : {"Sumário", "Inventário:", "Situação:", "Variação", "Descrição", "Usuário:", "Emissão:", "Página:"}) {
        const QString text = QString::fromUtf8(word);
        EXPECT_TRUE(std::any_of(a.words.begin(), a.words.end(), [&](const PdfWord &w) { return w.page == 1 && w.text.startsWith(text); }))
            << word;
    }

    const auto fonts = readPdfFonts(ours);
    ASSERT_FALSE(fonts.empty());
    for (const PdfFont &font : fonts) {
        SCOPED_TRACE(font.name.toStdString());
        EXPECT_TRUE(font.embedded);
        EXPECT_TRUE(font.subset);
        EXPECT_TRUE(font.toUnicode);
    }

    // Pixels at 100 dpi: at most 0.1 % of them differ by more than a quarter
    // of the grey scale, and the mean difference stays under half a level.
    for (int page = 1; page <= qMin(pages, 2); ++page) {
        const PixelDifference difference = comparePages(renderPdfPage(ours, page, 100), renderPdfPage(qt, page, 100));
        ASSERT_TRUE(difference.sameSize);
        std::printf("página %d: %lld de %lld pontos diferem; diferença média %.3f\n", page,
                    static_cast<long long>(difference.differing), static_cast<long long>(difference.pixels), difference.mean);
        EXPECT_LT(difference.mean, 0.5);
        EXPECT_LT(double(difference.differing) / double(difference.pixels), 0.001);
    }
}

} // namespace
