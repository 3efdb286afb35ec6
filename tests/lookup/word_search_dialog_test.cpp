#include "dialog_support.h"

#include "db/query.h"
#include "lookup/C_PesquisaGlobal.h"
#include "ui/buttons.h"
#include "ui/containers.h"
#include "ui/datagrid.h"
#include "ui/edit.h"
#include "ui/menu.h"

using namespace lookup_test;

namespace {

class PesquisaGlobalTest : public DialogTest
{
protected:
    void SetUp() override
    {
        DialogTest::SetUp();
        form = criaForm<TF_PesquisaGlobal>();
        libera.form = form;
    }

    void comandoComParametro(const QString &colunas = QStringLiteral("select ID, NOME, CIDADE"))
    {
        form->Query->sql().setLines(
            {colunas + QStringLiteral(" from KEVRA.CLIENTE"), QStringLiteral("where Upper(NOME) like :WordSearch")});
        form->WordSearch = true;
    }

    QString parametro() { return form->Query->paramByName(QStringLiteral("WordSearch")).asString(); }

    TF_PesquisaGlobal *form = nullptr;
    LiberaForm libera {nullptr};
};

TEST_F(PesquisaGlobalTest, SearchPatternOfEachMode)
{
    struct Case
    {
        ui::RadioButton *TF_PesquisaGlobal::*radio;
        const char *padrao;
    } cases[] = {
        {&TF_PesquisaGlobal::RadioButton1, "%JOãO D'A%"},
        {&TF_PesquisaGlobal::RadioButton2, "JOãO D'A%"},
        {&TF_PesquisaGlobal::RadioButton3, "%JOãO D'A"},
    };
    for (const Case &c : cases) {
        (form->*c.radio)->setChecked(true);
        form->Word_Search->setText(QStringLiteral("  joão d'a \t"));
        EXPECT_EQ(form->padraoPesquisa(), QString::fromUtf8(c.padrao));
    }
}

TEST_F(PesquisaGlobalTest, SearchFillsTheParameterAndAcceptedRowKeepsEveryColumn)
{
    comandoComParametro();
    form->ResultField = 2;
    auto script = std::make_unique<uitest::ModalScript>();
    quando(*script, QStringLiteral("F_PesquisaGlobal"), [&](uitest::FormDriver &d) {
        EXPECT_TRUE(form->Word_Search->text().isEmpty());
        EXPECT_EQ(parametro(), QStringLiteral("%%"));
        EXPECT_EQ(form->Query->recordCount(), 6);
        EXPECT_EQ(d.focused(), form->Word_Search);
        d.click(QStringLiteral("RadioButton2"));
        d.focus(QStringLiteral("Word_Search"));
        d.type(QStringLiteral(" ana "));
        d.press(Qt::Key_Return);
        EXPECT_EQ(parametro(), QStringLiteral("ANA%"));
        EXPECT_EQ(form->Query->recordCount(), 1);
        EXPECT_EQ(d.focused(), form->DBGrid1);
        EXPECT_EQ(form->Query->sql().count(), 2);
        d.press(Qt::Key_Return);
    });
    {
        const QVariant picked = form->Open();
        EXPECT_EQ(picked.toString(), QStringLiteral("Ana Souza"));
    }
    EXPECT_EQ(form->GetResults(1).toDouble(), 1.0);
    EXPECT_EQ(form->GetResults(2).toString(), QStringLiteral("Ana Souza"));
    EXPECT_EQ(form->GetResults(3).toString(), QStringLiteral("Chapecó"));
    for (int outside : {0, -1, 4, 1000})
        EXPECT_FALSE(form->GetResults(outside).isValid()) << outside;
    EXPECT_FALSE(form->Query->active());
    script.reset();

    // a cancelled call leaves the results of the last accepted row
    uitest::ModalScript cancel;
    quando(cancel, QStringLiteral("F_PesquisaGlobal"), [](uitest::FormDriver &d) {
        d.focus(QStringLiteral("DBGrid1"));
        d.press(Qt::Key_Escape);
    });
    EXPECT_TRUE(form->Open().isNull());
    EXPECT_EQ(form->GetResults(2).toString(), QStringLiteral("Ana Souza"));
}

TEST_F(PesquisaGlobalTest, ResultsAreNullBeforeAnyAcceptedOpen)
{
    EXPECT_FALSE(form->GetResults(1).isValid());
}

TEST_F(PesquisaGlobalTest, WithoutWordSearchThePanelHidesAndF3DoesNothing)
{
    form->Query->sql().setLines({QStringLiteral("select ID, NOME from KEVRA.CLIENTE")});
    form->WordSearch = false;
    uitest::ModalScript script;
    quando(script, QStringLiteral("F_PesquisaGlobal"), [&](uitest::FormDriver &d) {
        EXPECT_TRUE(form->Panel1->isHidden());
        EXPECT_FALSE(form->Pesquisar1->isEnabled());
        EXPECT_EQ(form->Query->recordCount(), 6);
        d.press(Qt::Key_F3);
        EXPECT_EQ(form->Query->recordCount(), 6);
        d.doubleClick(QStringLiteral("DBGrid1"));
    });
    EXPECT_EQ(form->Open().toDouble(), 1.0);
}

TEST_F(PesquisaGlobalTest, TitleClicksAlternateAndKeepTheSearch)
{
    comandoComParametro();
    uitest::ModalScript script;
    quando(script, QStringLiteral("F_PesquisaGlobal"), [&](uitest::FormDriver &d) {
        d.type(QStringLiteral("an"));
        d.press(Qt::Key_Return);
        EXPECT_EQ(parametro(), QStringLiteral("%AN%"));
        const QStringList esperados[] = {{"1", "3", "4"}, {"4", "3", "1"}, {"1", "3", "4"}};
        for (const QStringList &ids : esperados) {
            clicaTitulo(form->DBGrid1, 1);
            EXPECT_EQ(coluna(*form->Query, QStringLiteral("ID")), ids);
            EXPECT_EQ(parametro(), QStringLiteral("%AN%"));
        }
        EXPECT_EQ(form->Query->sql().count(), 1);
        EXPECT_TRUE(form->Query->sql().at(0).endsWith(QStringLiteral(" order by \"NOME\" ASC /* ORDER ASC */")));
        // a search after the ordering keeps it
        d.focus(QStringLiteral("Word_Search"));
        form->Word_Search->selectAll();
        d.type(QStringLiteral("o"));
        d.press(Qt::Key_Return);
        EXPECT_EQ(coluna(*form->Query, QStringLiteral("ID")), (QStringList {"1", "2", "3", "4", "6", "5"}));
        d.press(Qt::Key_Escape);
    });
    form->Open();
    EXPECT_EQ(uitest::messages().count(), 0);
}

TEST_F(PesquisaGlobalTest, FailingOrderingShowsErroNoFiltroAndKeepsThePreviousRows)
{
    // The first "where" of the text lies inside a literal: the split breaks the statement.
    comandoComParametro(QStringLiteral("select ID, NOME, 'somewhere' LOCAL"));
    uitest::ModalScript script;
    quando(script, QStringLiteral("F_PesquisaGlobal"), [&](uitest::FormDriver &d) {
        const QStringList antes = form->Query->sql().lines();
        clicaTitulo(form->DBGrid1, 1);
        ASSERT_EQ(uitest::messages().count(), 1);
        EXPECT_EQ(uitest::messages().last().request.text, QStringLiteral("Erro no filtro!"));
        EXPECT_EQ(uitest::messages().last().request.icon, ui::MessageIcon::Error);
        EXPECT_EQ(uitest::messages().last().request.buttons, ui::MessageButtons(ui::mbOK));
        EXPECT_TRUE(form->Query->active());
        EXPECT_EQ(form->Query->recordCount(), 6);
        EXPECT_EQ(form->Query->sql().lines(), antes);
        EXPECT_EQ(parametro(), QStringLiteral("%%"));
        // Esc does nothing in the search panel; in the grid it cancels
        d.press(Qt::Key_Escape);
        EXPECT_EQ(form->modalResult(), ui::mrNone);
        d.focus(QStringLiteral("DBGrid1"));
        d.press(Qt::Key_Escape);
    });
    form->Open();
}

TEST(OrdenaPorTitulo, DoesNothingWithoutAQuery)
{
    uitest::application();
    ui::DataGrid grid;
    ui::GridColumn column(&grid, QStringLiteral("NOME"));
    EXPECT_NO_THROW(OrdenaPorTitulo(&grid, &column));
}

} // namespace
