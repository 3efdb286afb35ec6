#include "dialog_support.h"

#include "db/query.h"
#include "lookup/C_PesquisaGlobal2.h"
#include "lookup/C_PesquisaGlobal5.h"
#include "ui/buttons.h"
#include "ui/combobox.h"
#include "ui/containers.h"
#include "ui/datagrid.h"
#include "ui/edit.h"
#include "ui/menu.h"

using namespace lookup_test;

namespace {

// Items between the WHERE marker and the ORDER BY marker.
QStringList blocoCondicao(const db::TQuery &query)
{
    const QStringList items = query.sql().lines();
    const int w = items.indexOf(QStringLiteral("/* Clausula WHERE */"));
    const int o = items.indexOf(QStringLiteral("/* Clausula ORDER BY */"));
    return w >= 0 && o > w ? items.mid(w + 1, o - w - 1) : QStringList {QStringLiteral("<sem marcas>")};
}

class PesquisaGlobal5Test : public DialogTest
{
protected:
    void SetUp() override
    {
        DialogTest::SetUp();
        form = criaForm<TF_PesquisaGlobal5>();
        libera.form = form;
    }

    TF_PesquisaGlobal5 *form = nullptr;
    LiberaForm libera {nullptr};
};

TEST_F(PesquisaGlobal5Test, InventoryLookupListsNewestFirstAndReturnsThePickedNumber)
{
    uitest::ModalScript script;
    quando(script, QStringLiteral("F_PesquisaGlobal5"), [&](uitest::FormDriver &d) {
        EXPECT_EQ(coluna(*form->Query, QStringLiteral("Código Inventário")),
                  (QStringList {"104", "103", "102", "101"}));
        EXPECT_EQ(form->ComboBox1->items(),
                  (QStringList {"Data", "Código Inventário", "Código Almoxarifado"}));
        EXPECT_EQ(form->ComboBox1->text(), QStringLiteral("Data"));
        EXPECT_EQ(form->ComboBox2->text(), QStringLiteral("Iniciado"));
        EXPECT_EQ(d.focused(), form->Word_Search);
        EXPECT_FALSE(form->B_Localiza->isEnabled());
        EXPECT_EQ(form->tag(), 1);
        EXPECT_TRUE(uitest::saveScreenshot(form, pastaTelas() + QStringLiteral("/TF_PesquisaGlobal5_inventario.png")));
        d.focus(QStringLiteral("DBGrid1"));
        d.press(Qt::Key_Down);
        d.press(Qt::Key_Return);
    });
    const QVariant picked = form->Open(inventarioSql(), 2, 1, 1, pgWordSearch, QString());
    EXPECT_EQ(picked.toDouble(), 103.0);
    EXPECT_FALSE(form->Query->active());
    EXPECT_EQ(script.shownCount(QStringLiteral("F_PesquisaGlobal5")), 1);
}

TEST_F(PesquisaGlobal5Test, SearchFindingOneRowAcceptsItAtOnce)
{
    uitest::ModalScript script;
    quando(script, QStringLiteral("F_PesquisaGlobal5"), [&](uitest::FormDriver &d) {
        d.type(QStringLiteral("pedro"));
        EXPECT_TRUE(form->B_Localiza->isEnabled());
        d.press(Qt::Key_Return);
    });
    EXPECT_EQ(form->Open(clienteSql(), 1, 2, 1, pgWordSearch, QString()).toDouble(), 4.0);
    EXPECT_EQ(blocoCondicao(*form->Query), QStringList {QStringLiteral("WHERE Upper(\"NOME\") LIKE 'PEDRO%' ")});
}

TEST_F(PesquisaGlobal5Test, SeveralRowsKeepTheDialogOpenWithOneConditionAndTitleOrdering)
{
    uitest::ModalScript script;
    quando(script, QStringLiteral("F_PesquisaGlobal5"), [&](uitest::FormDriver &d) {
        d.type(QStringLiteral("a"));
        d.press(Qt::Key_Return);
        ASSERT_TRUE(form->isModalShowing());
        EXPECT_EQ(form->Query->recordCount(), 5);
        EXPECT_EQ(form->Query->recNo(), 1);
        EXPECT_EQ(d.focused(), form->Word_Search);

        form->Word_Search->selectAll();
        d.type(QStringLiteral("an"));
        d.press(Qt::Key_Return);
        EXPECT_EQ(blocoCondicao(*form->Query), QStringList {QStringLiteral("WHERE Upper(\"NOME\") LIKE '%AN%' ")});

        clicaTitulo(form->DBGrid1, 1);
        EXPECT_EQ(coluna(*form->Query, QStringLiteral("ID")), (QStringList {"1", "3", "4"}));
        EXPECT_EQ(form->Query->sql().lines().last(), QStringLiteral("ORDER BY \"NOME\""));
        clicaTitulo(form->DBGrid1, 0);
        EXPECT_EQ(form->Query->sql().lines().last(), QStringLiteral("ORDER BY \"ID\""));
        EXPECT_EQ(blocoCondicao(*form->Query), QStringList {QStringLiteral("WHERE Upper(\"NOME\") LIKE '%AN%' ")});
        EXPECT_EQ(form->Query->recordCount(), 3);

        // a search after the ordering keeps it
        form->Word_Search->selectAll();
        d.type(QStringLiteral("o"));
        d.press(Qt::Key_Return);
        EXPECT_EQ(form->Query->sql().lines().last(), QStringLiteral("ORDER BY \"ID\""));
        EXPECT_EQ(form->Query->sql().count(), 7);
        d.press(Qt::Key_Escape);
    });
    EXPECT_FALSE(form->Open(clienteSql(), 1, 2, 3, pgWordSearch, QString()).isValid());
}

TEST_F(PesquisaGlobal5Test, ValueBuiltToLeaveItsQuotesIsFoundAsPlainText)
{
    uitest::ModalScript script;
    quando(script, QStringLiteral("F_PesquisaGlobal5"), [&](uitest::FormDriver &d) {
        d.click(QStringLiteral("RadioIdentico"));
        d.focus(QStringLiteral("Word_Search"));
        d.type(QStringLiteral("x' OR '1'='1"));
        d.press(Qt::Key_Return);
    });
    EXPECT_EQ(form->Open(clienteSql(), 1, 2, 4, pgWordSearch, QString()).toDouble(), 6.0);
    EXPECT_EQ(blocoCondicao(*form->Query), QStringList {QStringLiteral("WHERE \"NOME\" = 'x'' OR ''1''=''1' ")});
    EXPECT_EQ(form->Query->sql().at(1), clienteSql());
}

TEST_F(PesquisaGlobal5Test, RowidIsHiddenAndUnlistedButCounted)
{
    const QString sql = QStringLiteral("select ROWID, ID, NOME from KEVRA.CLIENTE order by ID");
    uitest::ModalScript script;
    quando(script, QStringLiteral("F_PesquisaGlobal5"), [&](uitest::FormDriver &d) {
        EXPECT_EQ(form->ComboBox1->items(), (QStringList {"ID", "NOME"}));
        EXPECT_EQ(form->ComboBox1->text(), QStringLiteral("ID"));
        EXPECT_EQ(form->ComboBox2->text(), QStringLiteral("="));
        ASSERT_EQ(form->DBGrid1->columnCount(), 3);
        EXPECT_FALSE(form->DBGrid1->column(0)->visible());
        EXPECT_TRUE(form->DBGrid1->isColumnHidden(0));
        EXPECT_TRUE(form->DBGrid1->column(1)->visible());
        d.type(QStringLiteral("2"));
        d.press(Qt::Key_Return);
    });
    quando(script, QStringLiteral("F_PesquisaGlobal5"), [&](uitest::FormDriver &d) {
        // DefaultField on ROWID itself: no column selected
        EXPECT_EQ(form->ComboBox1->itemIndex(), -1);
        d.press(Qt::Key_Escape);
    });
    EXPECT_EQ(form->Open(sql, 1, 2, 4, pgWordSearch, QString()).toString(), QStringLiteral("2"));
    EXPECT_FALSE(form->Open(sql, 1, 1, 4, pgWordSearch, QString()).isValid());
}

TEST_F(PesquisaGlobal5Test, SingleStyleHidesTheSearchAndAcceptsByDoubleClick)
{
    uitest::ModalScript script;
    quando(script, QStringLiteral("F_PesquisaGlobal5"), [&](uitest::FormDriver &d) {
        EXPECT_TRUE(form->Panel1->isHidden());
        EXPECT_TRUE(form->B_Localiza->isHidden());
        EXPECT_FALSE(form->Pesquisar1->isEnabled());
        EXPECT_EQ(d.focused(), form->DBGrid1);
        const QStringList antes = form->Query->sql().lines();
        d.press(Qt::Key_F3);
        EXPECT_EQ(form->Query->sql().lines(), antes);
        EXPECT_EQ(form->Query->recordCount(), 6);
        d.doubleClick(QStringLiteral("DBGrid1"));
    });
    EXPECT_EQ(form->Open(clienteSql(), 2, 1, 1, pgSingle, QString()).toString(), QStringLiteral("Ana Souza"));
    EXPECT_EQ(form->tag(), 0);
}

TEST_F(PesquisaGlobal5Test, CancellingReturnsNull)
{
    const std::function<void(uitest::FormDriver &)> cancelamentos[] = {
        [](uitest::FormDriver &d) { d.click(QStringLiteral("B_Cancela")); },
        [](uitest::FormDriver &d) { d.press(Qt::Key_Escape); },
        [](uitest::FormDriver &d) { d.close(); },
        [this](uitest::FormDriver &d) {
            d.type(QStringLiteral("an"));
            d.press(Qt::Key_Return);
            EXPECT_EQ(form->Query->recordCount(), 3);
            d.focus(QStringLiteral("DBGrid1"));
            d.press(Qt::Key_Escape);
        },
    };
    for (const auto &cancela : cancelamentos) {
        uitest::ModalScript script;
        quando(script, QStringLiteral("F_PesquisaGlobal5"), cancela);
        form->Word_Search->clear();
        EXPECT_TRUE(form->Open(clienteSql(), 1, 2, 3, pgWordSearch, QString()).isNull());
        EXPECT_FALSE(form->Query->active());
    }
}

TEST_F(PesquisaGlobal5Test, OrderFieldOrdersTheFirstDisplayUntilATitleClick)
{
    uitest::ModalScript script;
    quando(script, QStringLiteral("F_PesquisaGlobal5"), [&](uitest::FormDriver &d) {
        EXPECT_EQ(form->Query->sql().lines().last(), QStringLiteral("ORDER BY \"NOME\""));
        EXPECT_EQ(coluna(*form->Query, QStringLiteral("ID")), (QStringList {"1", "2", "3", "4", "6", "5"}));
        clicaTitulo(form->DBGrid1, 2);
        EXPECT_EQ(form->Query->sql().lines().mid(4), (QStringList {"/* Clausula ORDER BY */", "ORDER BY \"CIDADE\""}));
        EXPECT_EQ(form->Query->sql().lines().count(QStringLiteral("ORDER BY \"NOME\"")), 0);
        d.press(Qt::Key_Escape);
    });
    form->Open(clienteSql(), 1, 2, 3, pgWordSearch, QStringLiteral(" NOME "));
}

TEST_F(PesquisaGlobal5Test, SecondOpenShowsThePreviousTextSelectedAndAllRows)
{
    uitest::ModalScript script;
    quando(script, QStringLiteral("F_PesquisaGlobal5"), [&](uitest::FormDriver &d) {
        d.type(QStringLiteral("an"));
        d.press(Qt::Key_Return);
        d.press(Qt::Key_Escape);
    });
    quando(script, QStringLiteral("F_PesquisaGlobal5"), [&](uitest::FormDriver &d) {
        EXPECT_EQ(form->Word_Search->text(), QStringLiteral("an"));
        EXPECT_EQ(form->Word_Search->selectedText(), QStringLiteral("an"));
        EXPECT_TRUE(form->B_Localiza->isEnabled());
        EXPECT_EQ(form->Query->recordCount(), 6);
        EXPECT_EQ(blocoCondicao(*form->Query), QStringList {});
        d.press(Qt::Key_Escape);
    });
    form->Open(clienteSql(), 1, 2, 3, pgWordSearch, QString());
    form->Open(clienteSql(), 1, 2, 3, pgWordSearch, QString());
}

class PesquisaGlobal2Test : public DialogTest
{
protected:
    void SetUp() override
    {
        DialogTest::SetUp();
        form = criaForm<TF_PesquisaGlobal2>();
        libera.form = form;
    }

    TF_PesquisaGlobal2 *form = nullptr;
    LiberaForm libera {nullptr};
};

TEST_F(PesquisaGlobal2Test, ListsRowidAndLeavesASingleHitOpen)
{
    uitest::ModalScript script;
    quando(script, QStringLiteral("F_PesquisaGlobal2"), [&](uitest::FormDriver &d) {
        EXPECT_EQ(form->ComboBox2->items().join(QLatin1Char(' ')),
                  QStringLiteral("Contendo Iniciado Finalizado = < <= > >= <>"));
        EXPECT_EQ(form->ComboBox1->items(), (QStringList {"ROWID", "ID", "NOME"}));
        EXPECT_EQ(form->ComboBox1->text(), QStringLiteral("ID"));
        EXPECT_TRUE(form->DBGrid1->column(0)->visible());
        EXPECT_TRUE(form->B_Pesquisa->isVisible());
        EXPECT_EQ(d.focused(), form->Word_Search);
        d.type(QStringLiteral("2"));
        d.press(Qt::Key_Return);
        ASSERT_TRUE(form->isModalShowing());
        EXPECT_EQ(form->Query->recordCount(), 1);
        EXPECT_EQ(d.focused(), form->DBGrid1);
        d.press(Qt::Key_Return);
    });
    const QVariant picked =
        form->Open(QStringLiteral("select ROWID, ID, NOME from KEVRA.CLIENTE"), 3, 2, 4, pgWordSearch);
    EXPECT_EQ(picked.toString(), QStringLiteral("João D'Ávila"));
}

TEST_F(PesquisaGlobal2Test, EnterInTheColumnListSearchesAndSingleStyleHidesThePanel)
{
    uitest::ModalScript script;
    quando(script, QStringLiteral("F_PesquisaGlobal2"), [&](uitest::FormDriver &d) {
        d.focus(QStringLiteral("ComboBox1"));
        d.press(Qt::Key_Return);
        EXPECT_TRUE(form->isModalShowing());
        EXPECT_EQ(blocoCondicao(*form->Query), QStringList {QStringLiteral("WHERE Upper(\"NOME\") LIKE '%%' ")});
        d.press(Qt::Key_Escape);
    });
    quando(script, QStringLiteral("F_PesquisaGlobal2"), [&](uitest::FormDriver &d) {
        EXPECT_TRUE(form->Panel1->isHidden());
        EXPECT_FALSE(form->Pesquisar1->isEnabled());
        d.press(Qt::Key_F3);
        EXPECT_EQ(blocoCondicao(*form->Query), QStringList {});
        d.click(QStringLiteral("B_Cancela"));
    });
    EXPECT_TRUE(form->Open(clienteSql(), 1, 2, 1, pgWordSearch).isNull());
    EXPECT_TRUE(form->Open(clienteSql(), 1, 2, 1, pgSingle).isNull());
}

} // namespace
