// exportar_pdf: the report through the engine's PDF device.

#include "export_fixture.h"

#include "core/errors.h"
#include "report/band.h"
#include "report/font.h"
#include "report/report.h"

#include <QFileInfo>

namespace export_test {
namespace {

const QString Sucesso = QStringLiteral("Relatório exportado com sucesso");
const QString Sobrescrever = QStringLiteral("O Arquivo informado já existe. \r\nDeseja sobrescrever o arquivo existente?");

class ExportarPdfTest : public ExportTest
{
protected:
    void SetUp() override
    {
        ExportTest::SetUp();
        relatorio.setDocumentName(QStringLiteral("Sumário"));
        relatorio.title()->setHeight(20);
        relatorio.title()->addLabel(QStringLiteral("ppLabel1"), QStringLiteral("Sumário de Inventário"), 10, 5, 100,
                                    report::Font(QStringLiteral("Arial"), 14));
    }

    report::Report relatorio;
};

TEST_F(ExportarPdfTest, WritesThePdfAndLeavesTheReportOnTheFileDevice)
{
    const QString file = path(QStringLiteral("sumario.pdf"));
    form->exportar_pdf(&relatorio, file);

    EXPECT_TRUE(contents(file).startsWith("%PDF"));
    ASSERT_EQ(uitest::messages().count(), 1);
    const auto &shown = uitest::messages().last().request;
    EXPECT_EQ(shown.text, Sucesso);
    EXPECT_EQ(shown.icon, ui::MessageIcon::Information);
    EXPECT_EQ(shown.buttons, ui::MessageButtons(ui::mbOK));
    EXPECT_EQ(relatorio.deviceType(), report::DeviceType::Pdf);
    EXPECT_EQ(relatorio.textFileName(), file);
    EXPECT_FALSE(relatorio.showPrintDialog());
    EXPECT_TRUE(uitest::printerDialogs().requests().empty());
    EXPECT_TRUE(leftovers().isEmpty());
}

TEST_F(ExportarPdfTest, SecondExportToTheSamePathAsksBeforeReplacing)
{
    const QString file = path(QStringLiteral("duas.pdf"));
    writeFile(file, "primeiro");

    uitest::messages().answerNext(ui::mrNo);
    form->exportar_pdf(&relatorio, file);
    ASSERT_EQ(uitest::messages().count(), 1);
    const auto &asked = uitest::messages().last().request;
    EXPECT_EQ(asked.text, Sobrescrever);
    EXPECT_EQ(asked.icon, ui::MessageIcon::Warning);
    EXPECT_EQ(asked.buttons, ui::mbYes | ui::mbNo);
    EXPECT_EQ(contents(file), QByteArray("primeiro"));
    // Declined: the report was not touched either.
    EXPECT_EQ(relatorio.deviceType(), report::DeviceType::Screen);

    uitest::messages().clear();
    uitest::messages().answerNext(ui::mrYes);
    form->exportar_pdf(&relatorio, file);
    EXPECT_EQ(uitest::messages().texts(), (QStringList{Sobrescrever, Sucesso}));
    EXPECT_TRUE(contents(file).startsWith("%PDF"));
}

TEST_F(ExportarPdfTest, UnwritablePathRaisesWithoutSuccessMessage)
{
    const QString file = path(QStringLiteral("nao/existe.pdf"));
    EXPECT_THROW(form->exportar_pdf(&relatorio, file), core::Exception);
    EXPECT_TRUE(uitest::messages().texts().isEmpty());
    EXPECT_FALSE(QFile::exists(file));
    EXPECT_EQ(relatorio.textFileName(), file);

    // A folder in the way: nothing is claimed and nothing is left.
    ASSERT_TRUE(QDir(out.path()).mkpath(QStringLiteral("pasta.pdf/dentro")));
    EXPECT_THROW(form->exportar_pdf(&relatorio, path(QStringLiteral("pasta.pdf"))), core::Exception);
    EXPECT_TRUE(uitest::messages().texts().isEmpty());
    EXPECT_TRUE(QFileInfo(path(QStringLiteral("pasta.pdf/dentro"))).isDir());
    EXPECT_TRUE(leftovers().isEmpty());
}

} // namespace
} // namespace export_test
