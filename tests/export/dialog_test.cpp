// The export dialog opened by exportar_relatorio: format, path, browse
// button, and every path of "&Salvar".

#include "export_fixture.h"

#include "U_RelatorioExportar.h"

#include "report/band.h"
#include "report/font.h"
#include "report/report.h"

#include <QFileInfo>
#include <QLineEdit>

#include <functional>

namespace export_test {
namespace {

const QString SemCaminho = QStringLiteral("Não foi informado o caminho para salvar o arquivo. Por favor, verifique!");
const QString Pergunta = QStringLiteral("Exportação concluída! \r\nDeseja visualizar a planilha?");

class ExportDialogTest : public ExportTest
{
protected:
    void SetUp() override
    {
        ExportTest::SetUp();
        relatorio.title()->setHeight(20);
        relatorio.title()->addLabel(QStringLiteral("ppLabel1"), QStringLiteral("Exportação"), 10, 5, 100,
                                    report::Font(QStringLiteral("Arial"), 12));
        dados = produtos();
    }

    // Opens the dialog through the report form and runs steps inside it.
    void comDialogo(const std::function<void(uitest::FormDriver &, TF_RelatorioExportar &)> &steps)
    {
        uitest::ModalScript script;
        script.when(QStringLiteral("F_RelatorioExportar"), [&](uitest::FormDriver &d) {
            auto *dialogo = qobject_cast<TF_RelatorioExportar *>(d.form());
            ASSERT_NE(dialogo, nullptr);
            ASSERT_NE(F_Print_Form5, nullptr);
            F_Print_Form5->setLauncher(std::make_unique<testxlsx::RecordingLauncher>());
            steps(d, *dialogo);
            d.click(QStringLiteral("B_Sair"));
        });
        form->exportar_relatorio(dados.get(), &relatorio, 3);
        EXPECT_EQ(script.shownCount(QStringLiteral("F_RelatorioExportar")), 1);
        uitest::processEvents();
    }

    static void escolheFormato(uitest::FormDriver &d, TF_RelatorioExportar &dialogo, const QString &texto)
    {
        d.focus(QStringLiteral("cxComboFormaExportar"));
        dialogo.cxComboFormaExportar->lineEdit()->clear();
        d.type(texto);
    }

    static void salva(uitest::FormDriver &d, TF_RelatorioExportar &dialogo, const QString &arquivo)
    {
        dialogo.caminho->clear();
        d.focus(QStringLiteral("caminho"));
        d.type(arquivo);
        d.click(QStringLiteral("B_Localiza"));
    }

    report::Report relatorio;
    std::unique_ptr<db::TQuery> dados;
};

TEST_F(ExportDialogTest, OpensWithExcelAndAnEmptyPathOverAHiddenReportForm)
{
    comDialogo([&](uitest::FormDriver &d, TF_RelatorioExportar &dialogo) {
        EXPECT_EQ(F_RelatorioExportar, &dialogo);
        EXPECT_EQ(dialogo.caption(), QStringLiteral("Exportar"));
        EXPECT_EQ(dialogo.clientSize(), QSize(489, 168));
        EXPECT_EQ(dialogo.B_Localiza->caption(), QStringLiteral("&Salvar"));
        EXPECT_EQ(dialogo.B_Localiza->hint(), QStringLiteral("Salvar"));
        EXPECT_FALSE(dialogo.b_detalhe->isVisible());
        EXPECT_FALSE(dialogo.b_imprime->isVisible());
        EXPECT_EQ(dialogo.cxComboFormaExportar->items(), (QStringList {QStringLiteral("Excel"), QStringLiteral("PDF")}));
        EXPECT_EQ(dialogo.cxComboFormaExportar->itemIndex(), 0);
        EXPECT_EQ(dialogo.cxComboFormaExportar->text(), QStringLiteral("Excel"));
        EXPECT_TRUE(dialogo.caminho->text().isEmpty());
        EXPECT_EQ(dialogo.Q_Registro, dados.get());
        EXPECT_EQ(dialogo.ppRelatorio, &relatorio);
        EXPECT_EQ(dialogo.NumeroTotalColunas, 3);
        EXPECT_NE(F_Print_Form5, form);
        EXPECT_FALSE(F_Print_Form5->isVisible());
        EXPECT_TRUE(d.form()->isModalShowing());
    });
    EXPECT_EQ(F_Print_Form5, nullptr);
    EXPECT_EQ(F_RelatorioExportar, nullptr);
    EXPECT_TRUE(uitest::exceptions().isEmpty());
}

TEST_F(ExportDialogTest, EmptyPathShowsTheMessageAndFocusesThePathBox)
{
    comDialogo([&](uitest::FormDriver &d, TF_RelatorioExportar &dialogo) {
        d.focus(QStringLiteral("cxComboFormaExportar"));
        d.click(QStringLiteral("B_Localiza"));
        ASSERT_EQ(uitest::messages().count(), 1);
        const auto &shown = uitest::messages().last().request;
        EXPECT_EQ(shown.text, SemCaminho);
        EXPECT_EQ(shown.icon, ui::MessageIcon::Information);
        EXPECT_EQ(shown.buttons, ui::MessageButtons(ui::mbOK));
        EXPECT_EQ(dialogo.activeControl(), dialogo.caminho);
        EXPECT_TRUE(dialogo.isVisible());
    });
    EXPECT_EQ(QDir(out.path()).entryList(QDir::Files | QDir::Hidden).size(), 0);
}

TEST_F(ExportDialogTest, PdfAlwaysGetsTheSuffixAndATypedFormatMeansPdf)
{
    struct Case
    {
        QString formato;
        QString digitado;
        QString gravado;
    };
    const QList<Case> cases = {
        {QStringLiteral("PDF"), QStringLiteral("inv"), QStringLiteral("inv.pdf")},
        {QStringLiteral("PDF"), QStringLiteral("dois.pdf"), QStringLiteral("dois.pdf.pdf")},
        {QStringLiteral("Planilha"), QStringLiteral("texto"), QStringLiteral("texto.pdf")},
    };
    comDialogo([&](uitest::FormDriver &d, TF_RelatorioExportar &dialogo) {
        for (const Case &c : cases) {
            uitest::messages().clear();
            escolheFormato(d, dialogo, c.formato);
            salva(d, dialogo, path(c.digitado));
            EXPECT_EQ(uitest::messages().texts(), QStringList {Sucesso}) << c.digitado.toStdString();
            EXPECT_TRUE(contents(path(c.gravado)).startsWith("%PDF")) << c.gravado.toStdString();
            EXPECT_TRUE(dialogo.isVisible());
        }
    });
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("inv"))));
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("texto"))));
    EXPECT_TRUE(uitest::exceptions().isEmpty());
}

TEST_F(ExportDialogTest, ExcelWritesExactlyThePathAndEachExportAddsASheet)
{
    comDialogo([&](uitest::FormDriver &d, TF_RelatorioExportar &dialogo) {
        // "excel" typed in another case is still the item.
        escolheFormato(d, dialogo, QStringLiteral("excel"));
        uitest::messages().answerNext(ui::mrNo);
        salva(d, dialogo, path(QStringLiteral("inv")));
        uitest::messages().answerNext(ui::mrNo);
        salva(d, dialogo, path(QStringLiteral("inv2.xlsx")));
        EXPECT_EQ(uitest::messages().texts(), (QStringList {Pergunta, Pergunta}));
    });
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("inv.pdf"))));
    const auto first = testxlsx::readWorkbook(path(QStringLiteral("inv")));
    const auto second = testxlsx::readWorkbook(path(QStringLiteral("inv2.xlsx")));
    EXPECT_EQ(first.sheets.size(), 2u);
    EXPECT_EQ(second.sheets.size(), 3u);
    // Every field, whatever the opener's column count.
    EXPECT_EQ(second.sheet(QStringLiteral("Relatório")).lastColumn(), 5);
}

// Alt+S saves: "&Salvar" holds the key, "Sair" is left to Esc and its button,
// so what was typed is never lost to a shared key.
TEST_F(ExportDialogTest, AltSSavesAndTheDialogStays)
{
    comDialogo([&](uitest::FormDriver &d, TF_RelatorioExportar &dialogo) {
        EXPECT_EQ(dialogo.B_Sair->caption(), QStringLiteral("Sair"));
        escolheFormato(d, dialogo, QStringLiteral("PDF"));
        d.focus(QStringLiteral("caminho"));
        d.type(path(QStringLiteral("alt")));
        d.pressAlt(QLatin1Char('s'));
        EXPECT_TRUE(dialogo.isVisible());
        EXPECT_EQ(dialogo.modalResult(), ui::mrNone);
        EXPECT_EQ(dialogo.caminho->text(), path(QStringLiteral("alt")));
    });
    EXPECT_EQ(uitest::messages().texts(), QStringList {Sucesso});
    EXPECT_TRUE(contents(path(QStringLiteral("alt.pdf"))).startsWith("%PDF"));
}

TEST_F(ExportDialogTest, BlankPathIsNotEmpty)
{
    const QString previous = QDir::currentPath();
    QDir::setCurrent(out.path());
    comDialogo([&](uitest::FormDriver &d, TF_RelatorioExportar &dialogo) {
        escolheFormato(d, dialogo, QStringLiteral("PDF"));
        salva(d, dialogo, QStringLiteral("  "));
    });
    QDir::setCurrent(previous);
    EXPECT_EQ(uitest::messages().texts(), QStringList {Sucesso});
    EXPECT_TRUE(contents(path(QStringLiteral("  .pdf"))).startsWith("%PDF"));
}

TEST_F(ExportDialogTest, BrowseButtonPutsTheChosenNameInThePathBox)
{
    comDialogo([&](uitest::FormDriver &d, TF_RelatorioExportar &dialogo) {
        uitest::fileDialogs().answerNext(path(QStringLiteral("escolhido")));
        d.click(QStringLiteral("b_arquivo"));
        ASSERT_EQ(uitest::fileDialogs().requests().size(), 1u);
        const auto &request = uitest::fileDialogs().requests().back();
        EXPECT_EQ(request.defaultExt, QStringLiteral("xlsx"));
        EXPECT_TRUE(request.filter.isEmpty());
        EXPECT_TRUE(request.title.isEmpty());
        EXPECT_FALSE(request.overwritePrompt);
        EXPECT_EQ(dialogo.caminho->text(), path(QStringLiteral("escolhido.xlsx")));

        // Cancelled: the path stays.
        uitest::fileDialogs().answerNext(std::nullopt);
        d.click(QStringLiteral("b_arquivo"));
        EXPECT_EQ(dialogo.caminho->text(), path(QStringLiteral("escolhido.xlsx")));

        // The same name for PDF carries the spreadsheet extension.
        escolheFormato(d, dialogo, QStringLiteral("PDF"));
        d.click(QStringLiteral("B_Localiza"));
    });
    EXPECT_TRUE(contents(path(QStringLiteral("escolhido.xlsx.pdf"))).startsWith("%PDF"));
}

TEST_F(ExportDialogTest, PdfFailureReachesTheApplicationAndTheDialogStays)
{
    comDialogo([&](uitest::FormDriver &d, TF_RelatorioExportar &dialogo) {
        escolheFormato(d, dialogo, QStringLiteral("PDF"));
        salva(d, dialogo, path(QStringLiteral("nao/existe")));
        EXPECT_EQ(uitest::exceptions().size(), 1);
        EXPECT_TRUE(uitest::messages().texts().isEmpty());
        EXPECT_TRUE(dialogo.isVisible());

        // Declining to replace ends quietly.
        writeFile(path(QStringLiteral("existe.pdf")), "antigo");
        uitest::messages().answerNext(ui::mrNo);
        salva(d, dialogo, path(QStringLiteral("existe")));
        EXPECT_EQ(uitest::messages().count(), 1);
        EXPECT_EQ(contents(path(QStringLiteral("existe.pdf"))), QByteArray("antigo"));
    });
}

} // namespace
} // namespace export_test
