// exportar_excel2: the dataset through the form's workbook component.

#include "export_fixture.h"

using testxlsx::ReadCell;

namespace export_test {
namespace {

const QString Concluido = QStringLiteral(".:: Processo Concluído ::.");
const QString Pergunta = QStringLiteral("Exportação concluída! \r\nDeseja visualizar a planilha?");
const QString ErroGerar =
    QStringLiteral("Erro ao Gerar Arquivo! Por favor verifique se esta instalado o programa: Office ou OpenOffice.");

class ExportarExcel2Test : public ExportTest
{
protected:
    // Runs the export, answering No to the question.
    void exportar(db::TQuery &q, const QString &file)
    {
        uitest::messages().answerNext(ui::mrNo);
        form->exportar_excel2(&q, file);
    }
};

TEST_F(ExportarExcel2Test, WritesHeaderAndRowsTypedByField)
{
    auto q = produtos();
    q->fieldByName(QStringLiteral("DESCRICAO")).setDisplayLabel(QStringLiteral("Descrição"));
    const QString file = path(QStringLiteral("produtos.xlsx"));
    exportar(*q, file);

    ASSERT_EQ(uitest::messages().count(), 1);
    const auto &asked = uitest::messages().last().request;
    EXPECT_EQ(asked.caption, Concluido);
    EXPECT_EQ(asked.text, Pergunta);
    EXPECT_EQ(asked.icon, ui::MessageIcon::Question);
    EXPECT_EQ(asked.buttons, ui::mbYes | ui::mbNo);
    EXPECT_TRUE(launcher->starts.isEmpty());
    EXPECT_TRUE(q->eof());

    const auto book = testxlsx::readWorkbook(file);
    ASSERT_EQ(book.sheetNames(), (QStringList {QStringLiteral("Relatório"), QStringLiteral("Sheet2")}));
    const auto &s = book.sheet(QStringLiteral("Relatório"));
    const QStringList header = {QStringLiteral("CODIGO"), QStringLiteral("Descrição"), QStringLiteral("PESO"),
                                QStringLiteral("DATA"), QStringLiteral("OBS")};
    const QStringList columns = {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C"), QStringLiteral("D"),
                                 QStringLiteral("E")};
    for (int c = 0; c < 5; ++c) {
        const ReadCell *cell = s.at(columns[c] + QLatin1Char('1'));
        ASSERT_NE(cell, nullptr) << c;
        EXPECT_EQ(cell->type, ReadCell::Type::Text);
        EXPECT_EQ(cell->text, header[c]);
    }
    EXPECT_EQ(s.lastRow(), 4);
    EXPECT_EQ(s.lastColumn(), 5);
    EXPECT_TRUE(s.widths.empty());

    // Text stays text, digits and all.
    EXPECT_EQ(s.at(QStringLiteral("A2"))->type, ReadCell::Type::Text);
    EXPECT_EQ(s.at(QStringLiteral("A2"))->text, QStringLiteral("00123"));
    EXPECT_EQ(s.at(QStringLiteral("B2"))->text, QStringLiteral("Costela suína"));
    EXPECT_EQ(s.at(QStringLiteral("C2"))->type, ReadCell::Type::Number);
    EXPECT_DOUBLE_EQ(s.at(QStringLiteral("C2"))->number, 1234.5);
    EXPECT_EQ(s.at(QStringLiteral("D2"))->type, ReadCell::Type::Date);
    EXPECT_DOUBLE_EQ(s.at(QStringLiteral("D2"))->number, core::encodeDate(2026, 3, 5));
    EXPECT_DOUBLE_EQ(s.at(QStringLiteral("C3"))->number, -2);
    EXPECT_NEAR(s.at(QStringLiteral("D3"))->number, core::encodeDateTime(2026, 3, 6, 14, 30, 0), 1e-5);
    // Nulls: number and date as 0, text as an empty cell.
    EXPECT_FALSE(s.has(QStringLiteral("E3")));
    EXPECT_FALSE(s.has(QStringLiteral("A4")));
    EXPECT_EQ(s.at(QStringLiteral("C4"))->type, ReadCell::Type::Number);
    EXPECT_EQ(s.at(QStringLiteral("C4"))->number, 0);
    EXPECT_EQ(s.at(QStringLiteral("D4"))->type, ReadCell::Type::Date);
    EXPECT_EQ(s.at(QStringLiteral("D4"))->number, 0);
    EXPECT_EQ(s.at(QStringLiteral("E4"))->text, QStringLiteral("05/03/2026 14:07:00"));
    EXPECT_TRUE(book.sheet(QStringLiteral("Sheet2")).cells.empty());
}

TEST_F(ExportarExcel2Test, SecondExportOnTheSameFormAddsASheetAndKeepsOnlyItsOwnData)
{
    auto todos = produtos();
    exportar(*todos, path(QStringLiteral("primeiro.xlsx")));
    auto um = query(QStringLiteral("select DESCRICAO from KEVRA.PRODUTO where CODIGO = 'A-7'"));
    exportar(*um, path(QStringLiteral("segundo.xlsx")));

    const auto first = testxlsx::readWorkbook(path(QStringLiteral("primeiro.xlsx")));
    const auto second = testxlsx::readWorkbook(path(QStringLiteral("segundo.xlsx")));
    EXPECT_EQ(first.sheetNames(), (QStringList {QStringLiteral("Relatório"), QStringLiteral("Sheet2")}));
    ASSERT_EQ(second.sheetNames(),
              (QStringList {QStringLiteral("Relatório"), QStringLiteral("Sheet2"), QStringLiteral("Sheet3")}));
    const auto &s = second.sheet(QStringLiteral("Relatório"));
    EXPECT_EQ(s.cells.size(), 2u);
    EXPECT_EQ(s.at(QStringLiteral("A1"))->text, QStringLiteral("DESCRICAO"));
    EXPECT_EQ(s.at(QStringLiteral("A2"))->text, QStringLiteral("Picanha"));

    // Another form starts over.
    TF_Print_Form5 *other = ui::create<TF_Print_Form5>(nullptr);
    uitest::messages().answerNext(ui::mrNo);
    other->exportar_excel2(um.get(), path(QStringLiteral("outro.xlsx")));
    other->free();
    EXPECT_EQ(testxlsx::readWorkbook(path(QStringLiteral("outro.xlsx"))).sheets.size(), 2u);
}

TEST_F(ExportarExcel2Test, EmptyDatasetGivesTheHeaderAloneAndStillAsks)
{
    auto q = query(QStringLiteral("select CODIGO, PESO from KEVRA.VAZIO"));
    exportar(*q, path(QStringLiteral("vazio.xlsx")));

    ASSERT_EQ(uitest::messages().count(), 1);
    EXPECT_EQ(uitest::messages().last().request.text, Pergunta);
    const auto book = testxlsx::readWorkbook(path(QStringLiteral("vazio.xlsx")));
    const auto &s = book.sheet(QStringLiteral("Relatório"));
    EXPECT_EQ(s.cells.size(), 2u);
    EXPECT_EQ(s.at(QStringLiteral("A1"))->text, QStringLiteral("CODIGO"));
    EXPECT_EQ(s.at(QStringLiteral("B1"))->text, QStringLiteral("PESO"));
}

TEST_F(ExportarExcel2Test, AnyPathGetsAWorkbookAndAnExistingFileIsReplacedWithoutAQuestion)
{
    auto q = produtos();
    for (const QString &name : {QStringLiteral("inv"), QStringLiteral("inv.xls"), QStringLiteral("inv.xlsx")}) {
        uitest::messages().clear();
        writeFile(path(name), "conteúdo antigo");
        exportar(*q, path(name));
        EXPECT_EQ(uitest::messages().texts(), QStringList {Pergunta}) << name.toStdString();
        EXPECT_TRUE(testxlsx::isWorkbookFile(path(name))) << name.toStdString();
        EXPECT_FALSE(QFile::exists(path(name) + QStringLiteral(".xlsx")));
    }
    EXPECT_EQ(testxlsx::readWorkbook(path(QStringLiteral("inv"))).sheet(QStringLiteral("Relatório")).lastRow(), 4);
}

TEST_F(ExportarExcel2Test, UnwritablePathShowsTheErrorAndClaimsNothing)
{
    auto q = produtos();
    ASSERT_TRUE(QDir(out.path()).mkpath(QStringLiteral("pasta/dentro")));
    const QStringList targets = {path(QStringLiteral("nao/existe/inv.xlsx")), path(QStringLiteral("pasta")), QString()};
    for (const QString &target : targets) {
        uitest::messages().clear();
        form->exportar_excel2(q.get(), target);
        ASSERT_EQ(uitest::messages().count(), 1) << target.toStdString();
        const auto &shown = uitest::messages().last().request;
        EXPECT_EQ(shown.text, ErroGerar);
        EXPECT_EQ(shown.icon, ui::MessageIcon::Information);
        EXPECT_EQ(shown.buttons, ui::MessageButtons(ui::mbOK));
    }
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("nao"))));
    EXPECT_TRUE(QFileInfo(path(QStringLiteral("pasta/dentro"))).isDir());
    EXPECT_TRUE(leftovers().isEmpty()) << leftovers().join(u',').toStdString();
    EXPECT_TRUE(uitest::exceptions().isEmpty());
    EXPECT_TRUE(launcher->starts.isEmpty());
}

TEST_F(ExportarExcel2Test, YesOpensTheSavedFileInTheFirstProgramThatStarts)
{
    struct Case
    {
        QSet<QString> installed;
        QString program;
    };
    const QList<Case> cases = {
        {{QStringLiteral("localc"), QStringLiteral("xdg-open")}, QStringLiteral("/usr/bin/localc")},
        {{QStringLiteral("xdg-open")}, QStringLiteral("/usr/bin/xdg-open")},
    };
    auto q = produtos();
    const QString file = path(QStringLiteral("abrir.xlsx"));
    for (const Case &c : cases) {
        uitest::messages().clear();
        launcher->installed = c.installed;
        launcher->starts.clear();
        uitest::messages().answerNext(ui::mrYes);
        form->exportar_excel2(q.get(), file);
        EXPECT_EQ(uitest::messages().count(), 1);
        ASSERT_EQ(launcher->starts.size(), 1);
        EXPECT_EQ(launcher->starts[0], (QStringList {c.program, file}));
    }
}

TEST_F(ExportarExcel2Test, YesWithNoProgramWarnsOnceAndReturns)
{
    auto q = produtos();
    uitest::messages().answerNext(ui::mrYes);
    form->exportar_excel2(q.get(), path(QStringLiteral("sem-programa.xlsx")));

    ASSERT_EQ(uitest::messages().count(), 2);
    const auto &warning = uitest::messages().last().request;
    EXPECT_EQ(warning.caption, QStringLiteral(".:: Advertência ::."));
    EXPECT_EQ(warning.text, QStringLiteral("Não foi possível iniciar o Microsoft Excel ou o OpenOffice.\r\n"
                                           "Verifique se algum destes softwares estão instalado!"));
    EXPECT_EQ(warning.icon, ui::MessageIcon::Warning);
    EXPECT_EQ(warning.buttons, ui::MessageButtons(ui::mbOK));
    EXPECT_TRUE(testxlsx::isWorkbookFile(path(QStringLiteral("sem-programa.xlsx"))));
    EXPECT_TRUE(uitest::exceptions().isEmpty());
}

} // namespace
} // namespace export_test
