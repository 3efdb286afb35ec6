/*
 * Drives the TF_PesquisaGlobal5Report dialog through real openings against the client table. A
 * test fills parametrosPesquisa, and abre registers the steps to run while the dialog is modal,
 * calls Open and hands back its result: a list of texts, or null when nothing was accepted. The
 * steps check the form's Query and grid from inside the opening, and the result is checked after
 * it. Since the parameters are back at their defaults once Open returns, they have to be set again
 * before every opening.
 */
#include "dialog_support.h"

#include "db/query.h"
#include "lookup/C_PesquisaGlobal5Report.h"
#include "lookup/SelectionGrid.h"
#include "ui/buttons.h"
#include "ui/combobox.h"
#include "ui/containers.h"
#include "ui/edit.h"
#include "ui/menu.h"
#include "ui/style.h"
#include "ui/useractions.h"

#include <QBrush>

#include <algorithm>
#include <functional>
#include <optional>

using namespace lookup_test;

namespace {

// The name under which the modal script recognises the form; the class name starts with TF_
// instead.
const QString kForm = QStringLiteral("F_PesquisaGlobal5Report");

// Clients 1 to 3, with 1 and 3 ticked by the statement.
QString tresLinhasSql()
{
    return QStringLiteral("select case when ID in (1, 3) then 1 else 0 end SEL, ID, NOME "
                          "from KEVRA.CLIENTE where ID <= 3");
}

// Gives each test a fresh form. Query, grid and parametrosPesquisa belong to that form and are
// shared by all openings within one test.
class PesquisaGlobal5ReportTest : public DialogTest
{
protected:
    void SetUp() override
    {
        DialogTest::SetUp();
        form = criaForm<TF_PesquisaGlobal5Report>();
        libera.form = form;
    }

    // Has to be called before each multiple-selection opening, because Open leaves both the
    // statement and the flag cleared.
    void multipla(const QString &sql)
    {
        form->parametrosPesquisa.Sql = sql;
        form->parametrosPesquisa.utilizaMultiplasSelecao = true;
    }

    // SEL of every row, in query order, without moving the cursor.
    QStringList marcas()
    {
        QStringList values;
        const int sel = form->Query->fieldByName(QStringLiteral("SEL")).index();
        for (int i = 0; i < form->Query->recordCount(); ++i)
            values << form->Query->valueAt(i, sel).toString();
        return values;
    }

    // The script must exist before Open, which returns only when the dialog is done; passos runs
    // in between, on the live form. Pending events are handled before the result is returned, so
    // later checks see a settled form. A null pointer means no list, which is different from an
    // empty one.
    std::unique_ptr<QStringList> abre(std::function<void(uitest::FormDriver &)> passos)
    {
        uitest::ModalScript script;
        quando(script, kForm, std::move(passos));
        auto lista = form->Open();
        uitest::processEvents();
        return lista;
    }

    TF_PesquisaGlobal5Report *form = nullptr;
    LiberaForm libera {nullptr};
};

TEST_F(PesquisaGlobal5ReportTest, ReturnsTheTickedRowsInQueryOrder)
{
    multipla(tresLinhasSql());
    const auto lista = abre([&](uitest::FormDriver &d) {
        EXPECT_FALSE(form->pnlMultiplasSelecao->isHidden());
        EXPECT_TRUE(form->pnlAtivo->isHidden());
        // Grid column 0 is the tick column without a caption, and the statement's other fields
        // start at column 1. With SEL, ID and NOME, columns 1 and 2 are in use and column 3 stays
        // hidden. SEL is not offered as a search field.
        EXPECT_TRUE(form->cxGrid1->isColumnVisible(TF_PesquisaGlobal5Report::grdColunSelecionado));
        EXPECT_EQ(form->cxGrid1->columnCaption(0), QString());
        EXPECT_EQ(form->cxGrid1->columnCaption(1), QStringLiteral("ID"));
        EXPECT_FALSE(form->cxGrid1->isColumnVisible(3));
        EXPECT_EQ(form->ComboBox1->items(), (QStringList {"ID", "NOME"}));
        EXPECT_EQ(form->ComboBox1->text(), QStringLiteral("NOME"));
        EXPECT_EQ(form->ComboBox2->text(), QStringLiteral("Contendo"));
        EXPECT_EQ(form->Query->recordCount(), 3);
        EXPECT_EQ(marcas(), (QStringList {"1", "0", "1"}));
        d.click(QStringLiteral("B_OK"));
    });
    ASSERT_TRUE(lista);
    // The ticks 1, 0, 1 select the first and third records, and the default ResultField of 1 takes
    // ID, the first field after SEL.
    EXPECT_EQ(*lista, (QStringList {"1", "3"}));
    EXPECT_FALSE(form->parametrosPesquisa.utilizaMultiplasSelecao);
    EXPECT_EQ(form->parametrosPesquisa.Sql, QString());
}

TEST_F(PesquisaGlobal5ReportTest, TicksStayInTheLocalCopy)
{
    multipla(tresLinhasSql());
    const auto lista = abre([&](uitest::FormDriver &d) {
        d.click(QStringLiteral("b_DesmarcarTodos"));
        EXPECT_EQ(marcas(), (QStringList {"0", "0", "0"}));
        // the grid's check box posts its toggle to the local copy
        form->cxGrid1->setFocusedRow(1);
        d.focus(QStringLiteral("cxGrid1"));
        d.press(Qt::Key_Space);
        EXPECT_EQ(marcas(), (QStringList {"0", "1", "0"}));
        // Cached updates keep the changed SEL values in the dataset instead of writing them to the
        // server, which is why the second opening below reads 1, 0, 1 again.
        EXPECT_TRUE(form->Query->cachedUpdates());
        d.press(Qt::Key_Return);
    });
    ASSERT_TRUE(lista);
    // After all ticks were cleared, the space key ticked only view row 1, the client with ID 2.
    // Return accepts like the OK button.
    EXPECT_EQ(*lista, QStringList {QStringLiteral("2")});

    // the statement yields its own ticks again
    multipla(tresLinhasSql());
    const auto nenhum = abre([&](uitest::FormDriver &d) {
        EXPECT_EQ(marcas(), (QStringList {"1", "0", "1"}));
        d.click(QStringLiteral("b_DesmarcarTodos"));
        d.click(QStringLiteral("B_OK"));
    });
    ASSERT_TRUE(nenhum);
    // OK with no tick gives a list without entries, not a null pointer; only the latter means that
    // nothing was accepted.
    EXPECT_TRUE(nenhum->isEmpty());
}

TEST_F(PesquisaGlobal5ReportTest, SelectAllInvertAndTheCurrentRow)
{
    multipla(tresLinhasSql());
    const auto lista = abre([&](uitest::FormDriver &d) {
        // the view sorted by NOME descending: Mariana, João, Ana
        clicaTitulo(form->cxGrid1, 2);
        clicaTitulo(form->cxGrid1, 2);
        // The first title click sorts ascending and the second descending, so view row 0 now shows
        // record 2. From here on, view rows and query records run in opposite directions.
        EXPECT_EQ(form->cxGrid1->recordOfRow(0), 2);
        form->cxGrid1->setFocusedRow(1);
        const int atual = form->Query->recNo();
        // recNo counts from 1 while record indexes start at 0: view row 1 is record 1, hence recNo
        // 2.
        EXPECT_EQ(atual, 2);

        d.click(QStringLiteral("b_InverterSelecao"));
        // Inverting 1, 0, 1 gives 0, 1, 0 in record order, whatever the sorting. All records
        // change, yet the current record and the focused row must be the same afterwards.
        EXPECT_EQ(marcas(), (QStringList {"0", "1", "0"}));
        EXPECT_EQ(form->Query->recNo(), atual);
        EXPECT_EQ(form->cxGrid1->focusedRow(), 1);

        d.click(QStringLiteral("b_SelecionarTodos"));
        EXPECT_EQ(marcas(), (QStringList {"1", "1", "1"}));
        d.click(QStringLiteral("b_InverterSelecao"));
        EXPECT_EQ(marcas(), (QStringList {"0", "0", "0"}));
        EXPECT_EQ(form->Query->recNo(), atual);
        d.click(QStringLiteral("B_OK"));
    });
    ASSERT_TRUE(lista);
    EXPECT_TRUE(lista->isEmpty());
}

TEST_F(PesquisaGlobal5ReportTest, DoubleClickTicksTheRowAndAccepts)
{
    multipla(tresLinhasSql());
    const auto lista = abre([&](uitest::FormDriver &d) {
        // on the first row's check box: the press toggles it, the double-click ticks it and accepts
        d.doubleClick(QStringLiteral("cxGrid1"));
    });
    ASSERT_TRUE(lista);
    // Row 1 came ticked from the statement. The press clears the tick and the double-click sets it
    // again, so ID 1 is still in the list; a plain second toggle could not promise this for a row
    // in either state.
    EXPECT_EQ(*lista, (QStringList {"1", "3"}));

    multipla(tresLinhasSql());
    // Field 2 counted after SEL is NOME. The handler is called directly on the unticked second
    // row, without a mouse press before it, so its own ticking is what brings João into the list.
    form->parametrosPesquisa.ResultField = 2;
    const auto nomes = abre([&](uitest::FormDriver &) {
        form->cxGrid1->setFocusedRow(1);
        form->cxGrid1DBTableView1DblClick(form->cxGrid1);
    });
    ASSERT_TRUE(nomes);
    EXPECT_EQ(*nomes, (QStringList {"Ana Souza", "João D'Ávila", "Mariana Lopes"}));
}

TEST_F(PesquisaGlobal5ReportTest, SingleRowIsReturnedAtOnceTickedOrNot)
{
    multipla(QStringLiteral("select 0 SEL, ID, NOME from KEVRA.CLIENTE where ID = 2"));
    uitest::ModalScript script;
    // The steps are empty, so nothing in the script presses OK. The list comes from the dialog's
    // own handling of a single row, which ignores that SEL is 0.
    quando(script, kForm, [](uitest::FormDriver &) {});
    const auto lista = form->Open();
    uitest::processEvents();
    ASSERT_TRUE(lista);
    EXPECT_EQ(*lista, QStringList {QStringLiteral("2")});
    EXPECT_FALSE(form->isVisible());
}

// OK on the single selection gives the current row, and no list at all when
// the grid is empty (never a list holding one empty text).
TEST_F(PesquisaGlobal5ReportTest, OkOnAnEmptySingleSelectionGivesNoList)
{
    // An esperado without a value stands for a null result, so that it cannot be confused with an
    // empty list.
    struct Caso
    {
        const char *sql;
        std::optional<QStringList> esperado;
    };
    const Caso casos[] = {
        {"select ID, NOME from KEVRA.CLIENTE where ID < 0", std::nullopt},
        {"select ID, NOME from KEVRA.CLIENTE where ID = 2", QStringList {QStringLiteral("2")}},
    };
    for (const Caso &caso : casos) {
        SCOPED_TRACE(caso.sql);
        form->parametrosPesquisa.Sql = QString::fromUtf8(caso.sql);
        form->parametrosPesquisa.utilizaMultiplasSelecao = false;
        // Set to something other than the default, so that the 3 checked at the end of the loop
        // proves the reset.
        form->parametrosPesquisa.DefaultOperator = 1;
        const auto lista = abre([](uitest::FormDriver &d) { d.click(QStringLiteral("B_OK")); });
        EXPECT_EQ(bool(lista), caso.esperado.has_value());
        // The expectation above does not stop the test, so both sides are checked before they are
        // dereferenced.
        if (lista && caso.esperado) {
            EXPECT_EQ(*lista, *caso.esperado);
        }
        EXPECT_EQ(form->parametrosPesquisa.DefaultOperator.toInt(), 3); // back to the defaults
    }
}

TEST_F(PesquisaGlobal5ReportTest, ActiveInactiveFilterAndColours)
{
    form->parametrosPesquisa.Sql = QStringLiteral("select ID, NOME, CIDADE, ATIVO from KEVRA.CLIENTE");
    form->parametrosPesquisa.DefaultField = 1;
    form->parametrosPesquisa.ResultField = 2;
    const auto lista = abre([&](uitest::FormDriver &d) {
        // A statement with an ATIVO column brings up the situation panel, with only the active
        // rows chosen at first. ATIVO itself is neither a search field nor a visible column: it is
        // the fourth field and grid column 4 is hidden.
        EXPECT_FALSE(form->pnlAtivo->isHidden());
        EXPECT_TRUE(form->chkAtivos->isChecked());
        EXPECT_FALSE(form->chkInativos->isChecked());
        EXPECT_EQ(form->ComboBox1->items(), (QStringList {"ID", "NOME", "CIDADE"}));
        EXPECT_TRUE(form->pnlMultiplasSelecao->isHidden());
        EXPECT_FALSE(form->cxGrid1->isColumnVisible(0));
        EXPECT_TRUE(form->cxGrid1->isColumnVisible(3));
        EXPECT_FALSE(form->cxGrid1->isColumnVisible(4));
        EXPECT_EQ(coluna(*form->Query, QStringLiteral("ID")), (QStringList {"1", "2", "4", "6"}));
        // The filter is a line of its own starting with AND, so it relies on a condition standing
        // before it in the statement.
        EXPECT_EQ(form->Query->sql().lines().last(), QStringLiteral(" AND \"ATIVO\" = 1 "));

        // Each click on a check box runs the query again: both boxes give all six clients, and
        // taking away the active ones leaves 3 and 5.
        d.click(QStringLiteral("chkInativos"));
        EXPECT_EQ(coluna(*form->Query, QStringLiteral("ID")), (QStringList {"1", "2", "3", "4", "5", "6"}));
        d.click(QStringLiteral("chkAtivos"));
        EXPECT_EQ(coluna(*form->Query, QStringLiteral("ID")), (QStringList {"3", "5"}));

        // inactive rows in red, the selected row in white on dark blue
        d.click(QStringLiteral("chkAtivos"));
        form->cxGrid1->setFocusedRow(0);
        for (int linha = 0; linha < form->cxGrid1->rowCount(); ++linha) {
            // The handler is called directly instead of painting the grid. The first four members
            // say which cell is meant; textColor and background are read back as its answer.
            lookup::SelectionGrid::CellDraw cell;
            cell.viewRow = linha;
            cell.column = 1;
            cell.record = form->cxGrid1->recordOfRow(linha);
            cell.selected = linha == form->cxGrid1->focusedRow();
            form->cxGrid1->OnCustomDrawCell(cell);
            const QString ativo = form->Query->valueAt(cell.record, 3).toString();
            // The selection is tested first: a selected inactive row is white, not red.
            const QColor esperado = cell.selected                 ? ui::clWhite()
                                    : ativo == QLatin1String("1") ? ui::clBlack()
                                                                  : QColor(Qt::red);
            EXPECT_EQ(cell.textColor, esperado) << linha;
            if (cell.selected) {
                EXPECT_EQ(cell.background, QColor(10, 36, 106));
            }
        }

        // neither situation: a message, and the grid stays as it was
        d.click(QStringLiteral("chkAtivos"));
        const int antes = form->Query->recordCount();
        // Unticking the active box leaves clients 3 and 5. The next click would leave no situation
        // at all, so it brings a message and the two rows stay.
        EXPECT_EQ(antes, 2);
        d.click(QStringLiteral("chkInativos"));
        EXPECT_EQ(uitest::messages().texts(),
                  QStringList {QStringLiteral("Informe uma das situações, \"Ativo\" ou \"Inativo\" !")});
        EXPECT_EQ(uitest::messages().last().request.icon, ui::MessageIcon::Information);
        EXPECT_EQ(form->Query->recordCount(), antes);
        d.click(QStringLiteral("B_Cancela"));
    });
    EXPECT_FALSE(lista);
    // The name of the situation field does not outlive the opening, so a later statement without
    // ATIVO is not filtered by it.
    EXPECT_EQ(form->parametrosPesquisa.nomeCampoAtivo, QString());
}

TEST_F(PesquisaGlobal5ReportTest, RowsAreBlackWithoutTheSituationPanel)
{
    form->parametrosPesquisa.Sql = QStringLiteral("select ID, NOME from KEVRA.CLIENTE");
    const auto lista = abre([&](uitest::FormDriver &d) {
        EXPECT_TRUE(form->pnlAtivo->isHidden());
        for (int linha = 1; linha < form->cxGrid1->rowCount(); ++linha) {
            // Only the record is filled in, because without a situation column the colour cannot
            // depend on the row's data.
            lookup::SelectionGrid::CellDraw cell;
            cell.record = form->cxGrid1->recordOfRow(linha);
            form->cxGrid1->OnCustomDrawCell(cell);
            EXPECT_EQ(cell.textColor, ui::clBlack());
        }
        d.press(Qt::Key_Escape);
    });
    EXPECT_FALSE(lista);
}

TEST_F(PesquisaGlobal5ReportTest, AtivoInsideALongerNameStillFiltersOnAtivo)
{
    // ATIVO is renamed inside the statement, so the select around it knows only FL_ATIVO. The
    // panel still appears and the filter names ATIVO, which Oracle answers with ORA-00904, its
    // error for an unknown identifier. The dialog stays open with a closed query until Escape.
    form->parametrosPesquisa.Sql = QStringLiteral("select ID, NOME, ATIVO FL_ATIVO from KEVRA.CLIENTE");
    const auto lista = abre([&](uitest::FormDriver &d) {
        EXPECT_FALSE(form->pnlAtivo->isHidden());
        EXPECT_EQ(form->Query->sql().lines().last(), QStringLiteral(" AND \"ATIVO\" = 1 "));
        EXPECT_FALSE(form->Query->active());
        // A failed ASSERT leaves just this lambda, not the test. It is needed here because first()
        // requires a non-empty list.
        ASSERT_EQ(uitest::exceptions().size(), 1);
        EXPECT_TRUE(uitest::exceptions().first().contains(QStringLiteral("ORA-00904")))
            << uitest::exceptions().first().toStdString();
        uitest::exceptions().clear();
        d.press(Qt::Key_Escape);
    });
    EXPECT_FALSE(lista);
}

TEST_F(PesquisaGlobal5ReportTest, CancelReturnsNoListAndTheNextOpenStartsFromDefaults)
{
    multipla(tresLinhasSql());
    form->parametrosPesquisa.DefaultOperator = 1;
    EXPECT_FALSE(abre([](uitest::FormDriver &d) { d.close(); }));
    // The defaults count from 1: operator 3 is Contendo in this dialog's list, field 2 is the
    // second search field and result 1 the first field. Cancelling resets them just as accepting
    // does.
    EXPECT_EQ(form->parametrosPesquisa.DefaultOperator.toInt(), 3);
    EXPECT_EQ(form->parametrosPesquisa.DefaultField.toInt(), 2);
    EXPECT_EQ(form->parametrosPesquisa.ResultField.toInt(), 1);
    EXPECT_FALSE(form->parametrosPesquisa.utilizaMultiplasSelecao);
    EXPECT_EQ(form->parametrosPesquisa.Style, pgWordSearch);
}

TEST_F(PesquisaGlobal5ReportTest, FailuresInsideOpenGiveNoListAndNoMessage)
{
    const QString sqls[] = {
        QStringLiteral("select ID from KEVRA.NAO_EXISTE"),
        // twelve columns in multiple-selection mode: one more than the grid has
        QStringLiteral("select 0 SEL, ID, NOME, CIDADE, ATIVO, ID A, ID B, ID C, ID D, ID E, ID F, ID G "
                       "from KEVRA.CLIENTE"),
    };
    for (const QString &sql : sqls) {
        multipla(sql);
        // Holds no steps; it is there to count showings. Both statements fail before the form
        // appears, and the parameters are cleared all the same.
        uitest::ModalScript script;
        EXPECT_FALSE(form->Open()) << sql.toStdString();
        EXPECT_EQ(script.shownCount(kForm), 0);
        EXPECT_EQ(form->parametrosPesquisa.Sql, QString());
    }
    // a field outside the statement after OK: no half-filled list
    multipla(tresLinhasSql());
    // The statement has only three columns, so the failure comes while the list is being filled.
    // The whole result is then null, even though rows were ticked.
    form->parametrosPesquisa.ResultField = 9;
    EXPECT_FALSE(abre([](uitest::FormDriver &d) { d.click(QStringLiteral("B_OK")); }));
    // Holds for all three failures together, since no messages are cleared in between.
    EXPECT_EQ(uitest::messages().count(), 0);
}

// The grid hands its ticks and the handler's colours to Qt's standard
// delegate as item roles; a click anywhere in a tick's cell toggles it, and
// a search keeps the view's own order.
TEST_F(PesquisaGlobal5ReportTest, GridGivesTicksAndColoursAsItemRoles)
{
    // ATIVO serves as both tick and situation, so one value per row predicts the check state and
    // the text colour. With SEL in front, ATIVO is field 4 of the query.
    multipla(QStringLiteral("select ATIVO SEL, ID, NOME, CIDADE, ATIVO from KEVRA.CLIENTE"));
    const auto lista = abre([&](uitest::FormDriver &d) {
        d.click(QStringLiteral("chkInativos"));
        lookup::SelectionGrid *grade = form->cxGrid1;
        QAbstractItemModel *modelo = grade->model();
        grade->setFocusedRow(1);
        ASSERT_EQ(grade->rowCount(), 6);
        for (int linha = 0; linha < grade->rowCount(); ++linha) {
            SCOPED_TRACE(linha);
            const int registro = grade->recordOfRow(linha);
            const bool ativo = form->Query->valueAt(registro, 4).toInt() == 1;
            const QModelIndex marca = modelo->index(linha, 0);
            EXPECT_EQ(marca.data(Qt::CheckStateRole).toInt(), ativo ? Qt::Checked : Qt::Unchecked);
            EXPECT_TRUE(modelo->flags(marca).testFlag(Qt::ItemIsUserCheckable));
            // Only the tick column may be checkable; a box in any other column would have no SEL
            // value behind it.
            EXPECT_FALSE(modelo->flags(modelo->index(linha, 1)).testFlag(Qt::ItemIsUserCheckable));
            const bool selecionada = linha == 1;
            const QColor texto = selecionada ? ui::clWhite() : ativo ? ui::clBlack()
                                                                     : QColor(Qt::red);
            const QColor fundo = selecionada ? QColor(10, 36, 106) : ui::clWindow();
            EXPECT_EQ(modelo->index(linha, 2).data(Qt::ForegroundRole).value<QBrush>().color(), texto);
            EXPECT_EQ(modelo->index(linha, 2).data(Qt::BackgroundRole).value<QBrush>().color(), fundo);
            EXPECT_EQ(marca.data(Qt::BackgroundRole).value<QBrush>().color(), fundo);
        }

        // a click at the edge of the third row's tick cell toggles it
        QWidget *area = grade->viewport();
        // One pixel in from the left and two from the top of the cell, to show that the click need
        // not hit the box itself.
        const QPoint borda(grade->columnViewportPosition(0) + 1, grade->rowViewportPosition(2) + 2);
        ui::sendMouse(area, QEvent::MouseButtonPress, borda);
        ui::sendMouse(area, QEvent::MouseButtonRelease, borda);
        EXPECT_EQ(grade->focusedRow(), 2);
        // The statement gives 1, 1, 0, 1, 0, 1; the click turned the third one on and also moved
        // the focus to its row.
        EXPECT_EQ(marcas(), (QStringList {"1", "1", "1", "1", "0", "1"}));

        // sorted by NOME descending, a search keeps that order
        const auto nomesNaOrdemDaGrade = [&] {
            QStringList nomes;
            for (int linha = 0; linha < grade->rowCount(); ++linha)
                nomes << grade->displayText(grade->recordOfRow(linha), 2);
            return nomes;
        };
        // Sorts a copy, so comparing the grid's names with it checks the order without listing the
        // names and works for any set of rows.
        const auto decrescente = [](QStringList nomes) {
            std::sort(nomes.begin(), nomes.end(), std::greater<QString>());
            return nomes;
        };
        clicaTitulo(grade, 2);
        clicaTitulo(grade, 2);
        // Rules out a view still in query order, where view row 0 would show record 0.
        EXPECT_NE(grade->recordOfRow(0), 0);
        EXPECT_EQ(nomesNaOrdemDaGrade(), decrescente(nomesNaOrdemDaGrade()));
        // Both boxes were ticked, so this click leaves the inactive clients 3 and 5. The query
        // runs again, which also discards the tick set by hand above.
        d.click(QStringLiteral("chkAtivos")); // the inactive rows alone
        ASSERT_EQ(grade->rowCount(), 2);
        d.click(QStringLiteral("chkAtivos")); // all of them again
        ASSERT_EQ(grade->rowCount(), 6);
        EXPECT_EQ(marcas(), (QStringList {"1", "1", "0", "1", "0", "1"})); // the statement's ticks again
        EXPECT_EQ(nomesNaOrdemDaGrade(), decrescente(nomesNaOrdemDaGrade()));
        d.click(QStringLiteral("B_Cancela"));
    });
    EXPECT_FALSE(lista);
}

TEST_F(PesquisaGlobal5ReportTest, ScreenshotOfMultipleSelection)
{
    multipla(QStringLiteral("select ATIVO SEL, ID, NOME, CIDADE, ATIVO from KEVRA.CLIENTE"));
    const auto lista = abre([&](uitest::FormDriver &d) {
        d.click(QStringLiteral("chkInativos"));
        form->cxGrid1->setFocusedRow(1);
        EXPECT_TRUE(uitest::saveScreenshot(form, pastaTelas() + QStringLiteral("/TF_PesquisaGlobal5Report_multipla.png")));
        d.click(QStringLiteral("B_OK"));
    });
    ASSERT_TRUE(lista);
    // SEL equals ATIVO here, so clients 3 and 5 are shown but not returned.
    EXPECT_EQ(*lista, (QStringList {"1", "2", "4", "6"}));
}

} // namespace
