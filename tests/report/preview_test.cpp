#include "U_Preview.h"
#include "numedit/NumEdit.h"
#include "uitest.h"

#include "core/errors.h"
#include "report/pipeline.h"
#include "report/report.h"
#include "report/viewer.h"
#include "ui/combobox.h"
#include "ui/label.h"
#include "ui/menu.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QPrintDialog>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

using namespace report;

namespace {

constexpr int kPages = 5;

// Five portrait pages of numbered lines; the detail event can be made to
// fail once.
class PreviewTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        uitest::application();
        uitest::resetRecorders();
        ASSERT_TRUE(dir.isValid());
        lines.setColumns({QStringLiteral("N")});
        const int perPage = 10;
        for (int i = 1; i <= kPages * perPage; ++i)
            lines.addRow({double(i)});
        rep.setDataPipeline(&lines);
        rep.setAllowPrintToFile(true);
        rep.pageHeader()->setHeight(10);
        rep.pageHeader()->addLabel(QStringLiteral("cab"), QStringLiteral("Cabeçalho"), 0, 0, 50, {QStringLiteral("Arial"), 10});
        rep.pageFooter()->setHeight(5);
        rep.pageFooter()->addSystemVariable(QStringLiteral("pag"), SystemVariable::Kind::PageNumber, 0, 0, 20,
                                            {QStringLiteral("Arial"), 9});
        Band *detail = rep.detail();
        detail->setHeight(26);
        detail->addField(QStringLiteral("num"), QStringLiteral("N"), 0, 0, 30, {QStringLiteral("Arial"), 10});
        detail->beforePrint = [this](Band &) {
            ++detailEvents;
            if (failNext) {
                failNext = false;
                throw core::Exception(QStringLiteral("ORA-00942: table or view does not exist"));
            }
        };
        preview = ui::create<TF_Preview>(nullptr);
        F_Preview = preview;
    }

    void TearDown() override
    {
        if (preview)
            preview->free();
        uitest::processEvents();
    }

    // Runs steps inside the modal preview, then closes it with Esc.
    void showPreview(std::function<void(uitest::FormDriver &)> steps)
    {
        uitest::ModalScript script;
        script.when(QStringLiteral("F_Preview"), [&](uitest::FormDriver &driver) {
            steps(driver);
            driver.press(Qt::Key_Escape);
            EXPECT_EQ(preview->modalResult(), ui::mrCancel);
            // The modal loop ends when the script returns; the harness wants
            // the window out of sight by then.
            preview->hide();
        });
        preview->Execute(&rep);
        EXPECT_EQ(script.shownCount(QStringLiteral("F_Preview")), 1);
        EXPECT_FALSE(preview->isVisible());
    }

    Viewer &viewer() { return *preview->ppViewer1; }
    TNumEdit &pageBox() { return *preview->NumEdit1; }

    QTemporaryDir dir;
    TablePipeline lines {QStringLiteral("Linhas")};
    Report rep;
    int detailEvents = 0;
    bool failNext = false;
    TF_Preview *preview = nullptr;
};

TEST_F(PreviewTest, OpeningGeneratesOnceAndShowsPageOneAtPageWidth)
{
    showPreview([&](uitest::FormDriver &driver) {
        EXPECT_EQ(driver.focused(), &pageBox());
        EXPECT_TRUE(preview->executed());
        EXPECT_EQ(viewer().absolutePageNo(), 1);
        EXPECT_EQ(pageBox().value(), 1);
        EXPECT_EQ(preview->AdrockComboBox1->itemIndex(), 0);
        EXPECT_EQ(preview->AdrockComboBox1->text(), QStringLiteral("Largura da Página"));
        EXPECT_EQ(viewer().zoomSetting(), Viewer::ZoomSetting::PageWidth);
        EXPECT_EQ(preview->L_Status->caption(), QStringLiteral("Página 1"));
        // Only what page 1 needs was generated.
        EXPECT_LT(viewer().pageCount(), kPages);
        const int events = detailEvents;
        // Leaving and entering the page box again generates nothing.
        driver.press(Qt::Key_Z, Qt::ControlModifier);
        EXPECT_EQ(driver.focused(), preview->AdrockComboBox1);
        driver.press(Qt::Key_G, Qt::ControlModifier);
        EXPECT_EQ(driver.focused(), &pageBox());
        EXPECT_EQ(detailEvents, events);
    });
    EXPECT_TRUE(uitest::exceptions().isEmpty()) << uitest::exceptions().join(u'\n').toStdString();
}

// The popup menu: its items in order, the separators plain lines. A style
// draws a separator's text as a section title, so a separator has none.
TEST_F(PreviewTest, PopupMenuSeparatorsAreLinesWithoutText)
{
    QStringList shown;
    for (QAction *action : preview->PopupMenu1->actions())
        shown << (action->isSeparator() ? QStringLiteral("|") + action->text() + QStringLiteral("|") : action->text());
    EXPECT_EQ(shown, (QStringList {QStringLiteral("Imprime"), QStringLiteral("||"), QStringLiteral("Ir para página ..."),
                                   QStringLiteral("Zoom"), QStringLiteral("||"), QStringLiteral("Sair")}));
    for (ui::MenuItem *separator : {preview->N1, preview->N3}) {
        EXPECT_TRUE(separator->isSeparator());
        EXPECT_EQ(separator->caption(), QStringLiteral("-"));
    }
}

TEST_F(PreviewTest, PageBoxAndEnterGoToTheTypedPage)
{
    showPreview([&](uitest::FormDriver &driver) {
        pageBox().selectAll();
        driver.type(QStringLiteral("3"));
        driver.press(Qt::Key_Return);
        EXPECT_EQ(viewer().absolutePageNo(), 3);
        EXPECT_EQ(pageBox().value(), 3);
        EXPECT_EQ(driver.focused(), &pageBox());
        EXPECT_EQ(preview->L_Status->caption(), QStringLiteral("Página 3"));
        // Typing 2 and choosing a zoom item goes to page 2 first.
        pageBox().selectAll();
        driver.type(QStringLiteral("2"));
        driver.press(Qt::Key_Z, Qt::ControlModifier);
        EXPECT_EQ(viewer().absolutePageNo(), 2);
    });
}

TEST_F(PreviewTest, PageUpAndDownCrossPageBoundaries)
{
    showPreview([&](uitest::FormDriver &driver) {
        const int bottom = viewer().verticalRange() - viewer().visibleHeight();
        ASSERT_GT(bottom, 10 * viewer().lineIncrement()) << "the page must be taller than the view";
        driver.press(Qt::Key_PageDown);
        EXPECT_EQ(viewer().absolutePageNo(), 1);
        EXPECT_EQ(viewer().verticalPosition(), 10 * viewer().lineIncrement());
        driver.press(Qt::Key_End);
        EXPECT_EQ(viewer().verticalPosition(), bottom);
        EXPECT_EQ(viewer().absolutePageNo(), 1);
        driver.press(Qt::Key_PageDown);
        EXPECT_EQ(viewer().absolutePageNo(), 2);
        EXPECT_EQ(viewer().verticalPosition(), 0);
        EXPECT_EQ(pageBox().value(), 2);
        driver.press(Qt::Key_PageUp);
        EXPECT_EQ(viewer().absolutePageNo(), 1);
        EXPECT_EQ(viewer().verticalPosition(), bottom);
        driver.press(Qt::Key_PageUp);
        EXPECT_EQ(viewer().verticalPosition(), bottom - 10 * viewer().lineIncrement());
        driver.press(Qt::Key_Home);
        EXPECT_EQ(viewer().verticalPosition(), 0);
        EXPECT_EQ(viewer().absolutePageNo(), 1);
        driver.press(Qt::Key_Down);
        EXPECT_EQ(viewer().verticalPosition(), viewer().lineIncrement());
        driver.press(Qt::Key_Up);
        driver.press(Qt::Key_Up);
        EXPECT_EQ(viewer().verticalPosition(), 0); // clamped
    });
}

TEST_F(PreviewTest, CtrlHomeAndCtrlEndShowFirstAndLastPage)
{
    showPreview([&](uitest::FormDriver &driver) {
        driver.press(Qt::Key_End, Qt::ControlModifier);
        EXPECT_EQ(viewer().absolutePageNo(), kPages);
        EXPECT_EQ(pageBox().value(), kPages);
        EXPECT_EQ(preview->L_Status->caption(), QStringLiteral("Página %1 de %1").arg(kPages));
        const int events = detailEvents;
        driver.press(Qt::Key_Home, Qt::ControlModifier);
        EXPECT_EQ(viewer().absolutePageNo(), 1);
        EXPECT_EQ(pageBox().value(), 1);
        // Paging back used the page cache.
        EXPECT_EQ(detailEvents, events);
        // Ctrl+Shift+End scrolls like End.
        driver.press(Qt::Key_End, Qt::ControlModifier | Qt::ShiftModifier);
        EXPECT_EQ(viewer().absolutePageNo(), 1);
        EXPECT_EQ(viewer().verticalPosition(), viewer().verticalRange() - viewer().visibleHeight());
    });
}

TEST_F(PreviewTest, ZoomItemsSetTheViewerAndReturnToThePageBox)
{
    showPreview([&](uitest::FormDriver &driver) {
        const double pageWidth = viewer().pixelsPerMm();
        driver.press(Qt::Key_Z, Qt::ControlModifier);
        ASSERT_EQ(driver.focused(), preview->AdrockComboBox1);
        driver.press(Qt::Key_Down); // "Página Inteira"
        EXPECT_EQ(viewer().zoomSetting(), Viewer::ZoomSetting::WholePage);
        EXPECT_LT(viewer().pixelsPerMm(), pageWidth);
        EXPECT_EQ(driver.focused(), &pageBox());
        driver.press(Qt::Key_Z, Qt::ControlModifier);
        driver.press(Qt::Key_Down); // "Tamanho Normal"
        EXPECT_EQ(viewer().zoomSetting(), Viewer::ZoomSetting::Percentage);
        EXPECT_EQ(viewer().zoomPercentage(), 100);
        const double normal = viewer().pixelsPerMm();
        driver.press(Qt::Key_Z, Qt::ControlModifier);
        driver.press(Qt::Key_Down); // "10%"
        EXPECT_EQ(viewer().zoomPercentage(), 10);
        for (int i = 0; i < 4; ++i) { // "25%", "50%", "75%", "100%"
            driver.press(Qt::Key_Z, Qt::ControlModifier);
            driver.press(Qt::Key_Down);
        }
        EXPECT_EQ(preview->AdrockComboBox1->text(), QStringLiteral("100%"));
        EXPECT_EQ(viewer().zoomPercentage(), 100);
        EXPECT_DOUBLE_EQ(viewer().pixelsPerMm(), normal);
        driver.press(Qt::Key_Z, Qt::ControlModifier);
        driver.press(Qt::Key_Home); // "Largura da Página"
        EXPECT_EQ(viewer().zoomSetting(), Viewer::ZoomSetting::PageWidth);
        EXPECT_DOUBLE_EQ(viewer().pixelsPerMm(), pageWidth);
    });
}

TEST_F(PreviewTest, EscClosesFromTheZoomListToo)
{
    uitest::ModalScript script;
    script.when(QStringLiteral("F_Preview"), [&](uitest::FormDriver &driver) {
        driver.press(Qt::Key_Z, Qt::ControlModifier);
        ASSERT_EQ(driver.focused(), preview->AdrockComboBox1);
        driver.press(Qt::Key_Escape);
        EXPECT_EQ(preview->modalResult(), ui::mrCancel);
        preview->hide();
    });
    preview->Execute(&rep);
    EXPECT_EQ(script.shownCount(QStringLiteral("F_Preview")), 1);
}

TEST_F(PreviewTest, CtrlPPrintsToTheChosenPdfFile)
{
    const QString file = dir.filePath(QStringLiteral("impresso.pdf"));
    bool dialogSeen = false;
    showPreview([&](uitest::FormDriver &driver) {
        driver.press(Qt::Key_PageDown);
        driver.press(Qt::Key_End);
        driver.press(Qt::Key_PageDown); // page 2 shown
        ASSERT_EQ(viewer().absolutePageNo(), 2);
        // Answer the print dialog: print to a PDF file.
        QTimer::singleShot(0, [&] {
            auto *dialog = qobject_cast<QPrintDialog *>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            dialogSeen = true;
            auto *printers = dialog->findChild<QComboBox *>(QStringLiteral("printers"));
            auto *fileName = dialog->findChild<QLineEdit *>(QStringLiteral("filename"));
            ASSERT_NE(printers, nullptr);
            ASSERT_NE(fileName, nullptr);
            // The file box offers the report's default file in the documents folder.
            EXPECT_TRUE(fileName->text().endsWith(QStringLiteral("/Report.pdf"))) << fileName->text().toStdString();
            EXPECT_EQ(dialog->fromPage(), 1);
            EXPECT_EQ(dialog->maxPage(), kPages);
            printers->setCurrentIndex(printers->count() - 1); // "Print to File (PDF)"
            fileName->setText(file);
            dialog->accept();
        });
        driver.press(Qt::Key_P, Qt::ControlModifier);
        EXPECT_TRUE(dialogSeen);
        EXPECT_TRUE(preview->isVisible()); // the preview stays open
        EXPECT_EQ(viewer().absolutePageNo(), 2);
    });
    ASSERT_TRUE(QFile::exists(file));
    QProcess info;
    info.start(QStringLiteral("pdfinfo"), {file});
    ASSERT_TRUE(info.waitForFinished(30000));
    EXPECT_TRUE(QString::fromUtf8(info.readAllStandardOutput()).contains(QRegularExpression(QStringLiteral("Pages:\\s+%1\\n").arg(kPages))));
    EXPECT_TRUE(uitest::exceptions().isEmpty()) << uitest::exceptions().join(u'\n').toStdString();
}

TEST_F(PreviewTest, AFailedGenerationIsReportedAndTriedAgainOnTheNextEntry)
{
    failNext = true;
    showPreview([&](uitest::FormDriver &driver) {
        EXPECT_FALSE(preview->executed());
        ASSERT_EQ(uitest::exceptions().size(), 1);
        EXPECT_TRUE(uitest::exceptions().first().contains(QStringLiteral("ORA-00942")));
        EXPECT_EQ(viewer().absolutePageNo(), 0);
        driver.press(Qt::Key_Z, Qt::ControlModifier);
        driver.press(Qt::Key_G, Qt::ControlModifier);
        EXPECT_TRUE(preview->executed());
        EXPECT_EQ(viewer().absolutePageNo(), 1);
        EXPECT_EQ(pageBox().value(), 1);
    });
}

} // namespace
