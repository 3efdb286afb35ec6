// The summary screen driven as a user would: the inventory box and its key
// filter, the lookup, the warning, preview and print.

#include "sumario_fixture.h"

#include "U_Preview.h"
#include "U_RSumarioInventarioFisico.h"

#include "db/query.h"
#include "lookup/C_PesquisaGlobal5.h"
#include "report/pagesource.h"
#include "report/report.h"
#include "report/viewer.h"
#include "ui/application.h"
#include "ui/buttons.h"
#include "ui/edit.h"
#include "ui/label.h"

#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace sumario_test;

namespace {

// Drives the inventory summary form with simulated keys and clicks, then checks what shows in the
// box, the labels, the message list, the lookup and the preview. The tests work on the form,
// driver and database supplied by the base suite. Steps for a modal window are registered on a
// ModalScript before the key or click that opens it, because they run while that call is still in
// progress. Preview tests go through visualiza, which closes the window after the steps, and read
// the drawn texts with textosDaPagina while it is still open.
class FormularioTest : public SumarioScreenSuite
{
protected:
    // Texts drawn on a page of the preview (from 0).
    static QStringList textosDaPagina(int pagina)
    {
        QStringList textos;
        // A null page gives an empty list and no failure, so a test expecting a text to be absent
        // should also check the page count or a text that must be there.
        if (const report::Page *page = F_Preview->ppViewer1->pageSource()->page(pagina)) {
            for (const report::DrawItem &item : page->items) {
                if (item.kind == report::DrawItem::Kind::Text)
                    textos << item.text().toString();
            }
        }
        // One entry per drawn text, in drawing order. QStringList::contains compares whole
        // entries, so looking for "2" does not match a text such as "12,00".
        return textos;
    }

    // Clicks "&Visualiza"; the steps run inside the preview, which is then
    // closed with Esc.
    void visualiza(std::function<void(uitest::FormDriver &)> passos)
    {
        uitest::ModalScript script;
        script.when(QStringLiteral("F_Preview"), [&](uitest::FormDriver &preview) {
            // A failed ASSERT inside passos returns only from that lambda, so the two closing
            // lines after this call still run and the click below can finish.
            passos(preview);
            preview.press(Qt::Key_Escape);
            preview.form()->hide();
        });
        driver->click(QStringLiteral("B_Visualiza"));
        // Without this count a preview that did not open would skip the checks inside passos and
        // the test would pass unnoticed.
        EXPECT_EQ(script.shownCount(QStringLiteral("F_Preview")), 1);
    }

    // Exact match of both value labels. Before any lookup they hold the words "Almoxarifado" and
    // "Data"; a lookup that finds no inventory leaves both empty, so the two states can be told
    // apart.
    void confereRotulos(const QString &almoxarifado, const QString &data)
    {
        EXPECT_EQ(form->lblAlmoxarifado->caption(), almoxarifado);
        EXPECT_EQ(form->lblData->caption(), data);
    }
};

TEST_F(FormularioTest, StartsEmptyAndTheKeyFilterLetsOnlyDigitsThrough)
{
    EXPECT_EQ(form->caption(), QStringLiteral("Relatório - Sumário de Inventário"));
    // The box must have the focus from the start: the typing below goes to the focused widget
    // without selecting one first.
    EXPECT_EQ(driver->focused(), form->edtInventario);
    EXPECT_EQ(form->edtInventario->text(), QString());
    confereRotulos(QStringLiteral("Almoxarifado"), QStringLiteral("Data"));
    EXPECT_FALSE(form->cbCaixas->isChecked());
    for (const char *oculto : {"B_Exportar", "B_Envia"})
        EXPECT_FALSE(form->findChild<QWidget *>(QString::fromLatin1(oculto))->isVisible()) << oculto;

    driver->type(QStringLiteral("12a3"));
    EXPECT_EQ(form->edtInventario->text(), QStringLiteral("123"));
    // Sign, comma, point and space are dropped like letters, so typing can give neither a negative
    // nor a decimal inventory number.
    driver->type(QStringLiteral("-,. x"));
    EXPECT_EQ(form->edtInventario->text(), QStringLiteral("123"));
    // The filter must let editing keys through: Backspace turns "123" into "12".
    driver->press(Qt::Key_Backspace);
    EXPECT_EQ(form->edtInventario->text(), QStringLiteral("12"));

    // Leaving the box looks the inventory up: none 12, empty labels.
    driver->press(Qt::Key_Tab);
    EXPECT_EQ(driver->focused(), form->cbCaixas);
    confereRotulos(QString(), QString());

    // Captions that run wider in our font keep their right edge next to the box.
    for (ui::Label *rotulo : {form->lbl1, form->lbl2}) {
        EXPECT_GE(rotulo->width(), rotulo->sizeHint().width()) << rotulo->objectName().toStdString();
        // QRect::right() is left + width - 1, so adding 1 gives the first column after the label.
        // A label at x 60 with width 64 has right() 123 and ends at 124; a wider one has to start
        // further left.
        EXPECT_EQ(rotulo->geometry().right() + 1, 124) << rotulo->objectName().toStdString();
    }
    // Label1 is the opposite case: its left edge stays at 75 and any extra width goes to the
    // right.
    EXPECT_EQ(form->Label1->x(), 75);
    EXPECT_GE(form->Label1->width(), form->Label1->sizeHint().width());
}

// Keys as an X server gives them: Alt+X carries the text "x".
struct TeclaComModificador
{
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    // Carried apart from the key code, because a line edit inserts the event's text. An event with
    // an empty text would insert nothing and would not exercise the filter.
    const char *text;
};

// Builds the key events itself so that modifier and text can be combined freely. sendEvent
// delivers synchronously and does not take ownership, so the event can live on the stack and the
// box can be checked as soon as this returns.
void enviaTeclas(QWidget *alvo, std::initializer_list<TeclaComModificador> teclas)
{
    for (const TeclaComModificador &t : teclas) {
        for (const QEvent::Type tipo : {QEvent::KeyPress, QEvent::KeyRelease}) {
            QKeyEvent evento(tipo, t.key, t.modifiers, QString::fromLatin1(t.text));
            QApplication::sendEvent(alvo, &evento);
        }
    }
}

// A character the box's filter discards is discarded whatever modifier is
// held: no letters in the inventory box, none in the preview's page box
// (Alt+V is the habit from "&Visualiza").
TEST_F(FormularioTest, ModifiersDoNotLetLettersIntoTheDigitBoxes)
{
    driver->type(QStringLiteral("1"));
    enviaTeclas(form->edtInventario, {{Qt::Key_X, Qt::AltModifier, "x"},
                                      {Qt::Key_Q, Qt::AltModifier, "q"},
                                      {Qt::Key_A, Qt::AltModifier | Qt::ShiftModifier, "A"},
                                      {Qt::Key_X, Qt::ControlModifier | Qt::AltModifier, "x"},
                                      {Qt::Key_Q, Qt::MetaModifier, "q"}});
    EXPECT_EQ(form->edtInventario->text(), QStringLiteral("1"));
    // A digit typed after the discarded keys must still arrive, which shows that the modifiers
    // left the box in working order.
    driver->type(QStringLiteral("2"));
    EXPECT_EQ(form->edtInventario->text(), QStringLiteral("12"));

    // Declared outside the steps so the check after the preview can see it. It stays empty if the
    // steps stop early at the null check, and the last line of the test then fails as well.
    QString pagina;
    visualiza([&](uitest::FormDriver &preview) {
        auto *caixa = qobject_cast<QLineEdit *>(preview.widget(QStringLiteral("NumEdit1")));
        ASSERT_NE(caixa, nullptr);
        preview.focus(QStringLiteral("NumEdit1"));
        pagina = caixa->text();
        enviaTeclas(caixa, {{Qt::Key_V, Qt::AltModifier, "v"}, {Qt::Key_V, Qt::AltModifier | Qt::ShiftModifier, "V"}});
        EXPECT_EQ(caixa->text(), pagina);
    });
    EXPECT_FALSE(pagina.isEmpty());
}

TEST_F(FormularioTest, F3WithAnyShiftStateOpensTheLookupOnlyFromTheBox)
{
    // The modifiers must make no difference: each case opens the lookup once and brings the focus
    // back to the box.
    const struct
    {
        Qt::KeyboardModifiers modificadores;
        const char *nome;
    } casos[] = {{Qt::NoModifier, "F3"}, {Qt::ShiftModifier, "Shift+F3"}, {Qt::ControlModifier, "Ctrl+F3"}};
    for (const auto &caso : casos) {
        SCOPED_TRACE(caso.nome);
        // A new script for each case starts its count at zero, so the expected 1 below refers to
        // this key press alone.
        uitest::ModalScript script;
        script.when(QStringLiteral("F_PesquisaGlobal5"), [&](uitest::FormDriver &pesquisa) {
            EXPECT_EQ(F_PesquisaGlobal5->Query->recordCount(), 3);
            pesquisa.press(Qt::Key_Escape);
            pesquisa.form()->hide();
        });
        driver->focus(QStringLiteral("edtInventario"));
        driver->press(Qt::Key_F3, caso.modificadores);
        EXPECT_EQ(script.shownCount(QStringLiteral("F_PesquisaGlobal5")), 1);
        EXPECT_EQ(driver->focused(), form->edtInventario);
    }
    // F3 elsewhere on the form does nothing (a modal would fail the script).
    uitest::ModalScript nenhum;
    // The focus has to leave the box first, since F3 is expected to act only there.
    driver->focus(QStringLiteral("cbCaixas"));
    driver->press(Qt::Key_F3);
    EXPECT_EQ(nenhum.shownCount(QStringLiteral("F_PesquisaGlobal5")), 0);
}

TEST_F(FormularioTest, LookupPickFillsBoxAndLabelsAndCancelChangesNothing)
{
    // Typed and left: inventory 20.
    driver->type(QStringLiteral("20"));
    driver->press(Qt::Key_Tab);
    // Leaving the box is enough to fill the labels: code and name of the store, then the date.
    // Inventory 20 shows a date without a time, whereas 21 further down shows 08:30:00 too.
    confereRotulos(QStringLiteral("1 - CÂMARA 01"), QStringLiteral("10/03/2026"));

    // Cancelled lookup: box and labels as they were.
    {
        uitest::ModalScript script;
        script.when(QStringLiteral("F_PesquisaGlobal5"), [&](uitest::FormDriver &pesquisa) {
            pesquisa.press(Qt::Key_Escape);
            pesquisa.form()->hide();
        });
        driver->click(QStringLiteral("bPsqInventario"));
        EXPECT_EQ(script.shownCount(QStringLiteral("F_PesquisaGlobal5")), 1);
    }
    EXPECT_EQ(form->edtInventario->text(), QStringLiteral("20"));
    confereRotulos(QStringLiteral("1 - CÂMARA 01"), QStringLiteral("10/03/2026"));

    // Picked: newest first, so the second row is inventory 21 (20/04/2026 08:30).
    {
        uitest::ModalScript script;
        script.when(QStringLiteral("F_PesquisaGlobal5"), [&](uitest::FormDriver &pesquisa) {
            // Row order matters to the steps that follow: with 22 on the first row, one Down
            // reaches 21. A newer inventory added to the test data would shift the pick.
            EXPECT_EQ(F_PesquisaGlobal5->Query->fieldByName(QStringLiteral("Código Inventário")).asFloat(), 22.0);
            // The arrow and Return keys must reach the grid, so it takes the focus before they are
            // pressed.
            pesquisa.focus(QStringLiteral("DBGrid1"));
            pesquisa.press(Qt::Key_Down);
            pesquisa.press(Qt::Key_Return);
            pesquisa.form()->hide();
        });
        driver->click(QStringLiteral("bPsqInventario"));
        EXPECT_EQ(script.shownCount(QStringLiteral("F_PesquisaGlobal5")), 1);
    }
    EXPECT_EQ(form->edtInventario->text(), QStringLiteral("21"));
    EXPECT_EQ(driver->focused(), form->edtInventario);
    // The pick itself refreshes the labels while the focus is still in the box; no Tab is needed
    // for that.
    confereRotulos(QStringLiteral("3 - EXPEDIÇÃO"), QStringLiteral("20/04/2026 08:30:00"));
    // Leaving the box looks the same inventory up again.
    driver->press(Qt::Key_Tab);
    confereRotulos(QStringLiteral("3 - EXPEDIÇÃO"), QStringLiteral("20/04/2026 08:30:00"));
    // Checks the lookup query as well as the captions, so labels merely left over from the pick
    // would not be enough.
    EXPECT_EQ(form->Q_Inventario->fieldByName(QStringLiteral("id_inventario")).asFloat(), 21.0);
    EXPECT_TRUE(uitest::saveScreenshot(form, screensFolder() + QStringLiteral("/TF_RSumarioInventarioFisico.png")));
}

TEST_F(FormularioTest, VisualizaWithTheEmptyBoxFocusedReportsInventoryZero)
{
    // Precondition of the case: the click takes the focus out of the box, and leaving it empty is
    // what puts "0" there. With the focus elsewhere the text would stay empty.
    ASSERT_EQ(driver->focused(), form->edtInventario);
    visualiza([&](uitest::FormDriver &) {
        EXPECT_EQ(form->edtInventario->text(), QStringLiteral("0"));
        EXPECT_EQ(form->Q_Relatorio->paramByName(QStringLiteral("id_inventario")).asFloat(), 0.0);
        EXPECT_EQ(form->Q_Relatorio->recordCount(), 0);
        EXPECT_EQ(F_Preview->ppViewer1->pageCount(), 1); // one page, nothing printed on it
        EXPECT_FALSE(textosDaPagina(0).contains(QStringLiteral("Sumário de Inventário")));
        // The page area says so in words instead of showing a blank sheet.
        auto *aviso = F_Preview->findChild<QLabel *>(QStringLiteral("lblSemLinhas"));
        ASSERT_NE(aviso, nullptr);
        EXPECT_TRUE(aviso->isVisible());
        EXPECT_GT(aviso->width(), 300);
        // geometry() is in the parent's coordinates, the same system as the parent's rect(), so
        // this holds only if the whole sentence lies inside the area that shows it.
        EXPECT_TRUE(aviso->parentWidget()->rect().contains(aviso->geometry()));
        EXPECT_EQ(aviso->text(), TF_Preview::textoSemLinhas());
        EXPECT_TRUE(uitest::saveScreenshot(F_Preview, screensFolder() + QStringLiteral("/F_Preview_sem_linhas.png")));
    });
    // No warning is expected, because by the time the button's handler runs the box holds "0" and
    // no longer counts as blank.
    EXPECT_EQ(uitest::messages().count(), 0);
    confereRotulos(QString(), QString());
    // Closing the preview also closes the report query. Printing behaves differently and leaves it
    // open, as the print test further down checks.
    EXPECT_FALSE(form->Q_Relatorio->active());
}

TEST_F(FormularioTest, BlankTextWhenTheHandlerRunsGivesTheWarningAndNothingElse)
{
    driver->focus(QStringLiteral("cbCaixas")); // the box gets "0" on leaving
    // Set after the focus has left the box, so the replacement by "0" does not happen again.
    // setText does not go through key events either, which is how blanks get past the digit
    // filter.
    form->edtInventario->setText(QStringLiteral("   "));
    uitest::ModalScript nenhum; // no preview may show
    driver->click(QStringLiteral("B_Visualiza"));
    // Fatal on purpose: last() below needs at least one recorded message.
    ASSERT_EQ(uitest::messages().count(), 1);
    const ui::MessageRequest &aviso = uitest::messages().last().request;
    EXPECT_EQ(aviso.text, QStringLiteral("Informe o inventário para poder continuar!"));
    EXPECT_EQ(aviso.caption, QStringLiteral(".:: Advertência ::."));
    EXPECT_EQ(aviso.icon, ui::MessageIcon::Warning);
    EXPECT_EQ(aviso.buttons, ui::mbOK);
    EXPECT_FALSE(form->Q_Relatorio->active());
    EXPECT_EQ(nenhum.shownCount(QStringLiteral("F_Preview")), 0);
    // The silent abort leaves no message of its own.
    EXPECT_TRUE(uitest::exceptions().isEmpty());
}

TEST_F(FormularioTest, PastedTextThatIsNoNumberFailsAndKeepsTheLabels)
{
    driver->type(QStringLiteral("20"));
    driver->press(Qt::Key_Tab);
    confereRotulos(QStringLiteral("1 - CÂMARA 01"), QStringLiteral("10/03/2026"));
    driver->focus(QStringLiteral("edtInventario"));
    // Set directly because the key filter would drop the letter, as it did with "12a3" in the
    // first test.
    form->edtInventario->setText(QStringLiteral("2O")); // a letter O, as pasted
    driver->press(Qt::Key_Tab);
    // The failed conversion must be reported once and quote the text. The labels are not cleared,
    // so they go on showing inventory 20.
    ASSERT_EQ(uitest::exceptions().size(), 1);
    EXPECT_TRUE(uitest::exceptions().first().contains(QStringLiteral("2O"))) << uitest::exceptions().first().toStdString();
    confereRotulos(QStringLiteral("1 - CÂMARA 01"), QStringLiteral("10/03/2026"));
    uitest::exceptions().clear();
}

// What the box's context menu offers with a key ("Selecionar tudo Ctrl+A",
// "Colar Ctrl+V", ...) the key does as well: from the same text, selection,
// undo history and clipboard, the key and the menu item leave the same.
TEST_F(FormularioTest, EveryKeyTheBoxMenuShowsDoesWhatTheMenuDoes)
{
    struct Estado
    {
        QString texto;
        QString selecionado;
        int cursor;
        QString areaDeTransferencia;
        // The defaulted comparison covers all four members, so a change of the cursor or the
        // clipboard alone counts as a difference.
        bool operator==(const Estado &) const = default;
    };
    ui::Edit *caixa = form->edtInventario;
    // Gives the same starting point each time: text "1234" with "23" selected and "5678" on the
    // clipboard. Setting "12" resets the undo history and typing "34" puts one step into it.
    // Pasting from here gives "156784"; cutting leaves "14" and puts "23" on the clipboard.
    auto prepara = [&] {
        driver->focus(QStringLiteral("edtInventario"));
        caixa->setText(QStringLiteral("12"));
        driver->type(QStringLiteral("34")); // something to undo
        caixa->setSelection(1, 2);
        QGuiApplication::clipboard()->setText(QStringLiteral("5678"));
    };
    auto estado = [&] {
        return Estado {caixa->text(), caixa->selectedText(), caixa->cursorPosition(), QGuiApplication::clipboard()->text()};
    };

    prepara();
    // The caller owns the menu this returns, hence the unique_ptr. This first one only supplies
    // the item texts; it is not triggered.
    std::unique_ptr<QMenu> menu(caixa->createStandardContextMenu());
    QStringList conferidas;
    for (int i = 0; i < menu->actions().size(); ++i) {
        // The box's menu shows each key after a tab in the item's text.
        const QString texto = menu->actions().at(i)->text();
        // Separators and items that show no key have no tab in their text and offer nothing to
        // compare.
        if (!texto.contains(u'\t'))
            continue;
        // Takes the part after the tab, "Ctrl+V" out of "Colar" + tab + "Ctrl+V", and parses it in
        // the form shown to the user.
        const QKeySequence atalho = QKeySequence::fromString(texto.section(u'\t', 1), QKeySequence::NativeText);
        ASSERT_FALSE(atalho.isEmpty()) << texto.toStdString();
        const QString nome = QString(texto).remove(u'&').replace(u'\t', u' ');
        prepara();
        // Made anew after prepara, because the menu's items are enabled or disabled from the state
        // of the box at creation and the previous pass changed that state. The index i refers to
        // the same item, as the state is the same as for the first menu.
        std::unique_ptr<QMenu> doMenu(caixa->createStandardContextMenu());
        const Estado antesDoMenu = estado();
        doMenu->actions().at(i)->trigger();
        const Estado peloMenu = estado();

        prepara();
        const Estado antes = estado();
        driver->press(atalho[0].key(), atalho[0].keyboardModifiers());
        const Estado pelaTecla = estado();
        EXPECT_EQ(pelaTecla.texto, peloMenu.texto) << nome.toStdString();
        EXPECT_EQ(pelaTecla.selecionado, peloMenu.selecionado) << nome.toStdString();
        EXPECT_EQ(pelaTecla.cursor, peloMenu.cursor) << nome.toStdString();
        EXPECT_EQ(pelaTecla.areaDeTransferencia, peloMenu.areaDeTransferencia) << nome.toStdString();
        // Equal results could also mean that neither did anything. When the menu item changed the
        // state, the key must have changed it too; an item with nothing to do only has to match.
        if (!(peloMenu == antesDoMenu)) {
            EXPECT_FALSE(pelaTecla == antes) << nome.toStdString() << ": the key did nothing";
        }
        conferidas << nome;
    }
    // Guards against a loop that checked nothing: if no item showed a key, every pass would be
    // skipped and only these two lines would fail.
    EXPECT_TRUE(conferidas.filter(QStringLiteral("Ctrl+A")).size() == 1) << conferidas.join(u',').toStdString();
    EXPECT_TRUE(conferidas.filter(QStringLiteral("Ctrl+V")).size() == 1) << conferidas.join(u',').toStdString();

    // The menu as a clerk sees it, in Portuguese.
    prepara();
    menu.reset(caixa->createStandardContextMenu());
    // popup() returns at once, unlike exec(), so the events are processed next to get the menu
    // painted before the picture is taken.
    menu->popup(caixa->mapToGlobal(QPoint(10, 10)));
    uitest::processEvents();
    EXPECT_TRUE(uitest::saveScreenshot(menu.get(), screensFolder() + QStringLiteral("/edtInventario_menu.png")));
    menu->hide();

    // Typed characters other than digits still stay out.
    caixa->setText(QString());
    driver->type(QStringLiteral("1a-2"));
    EXPECT_EQ(caixa->text(), QStringLiteral("12"));
}

TEST_F(FormularioTest, PrintLeavesTheSummaryOpenAndALaterPreviewSeesADatabaseChange)
{
    QTemporaryDir pasta;
    const QString pdf = pasta.filePath(QStringLiteral("alterado.pdf"));
    printToPdf(form, QString::number(kInventarioAlterado), false, pdf);
    // Both queries stay open with the old rows after printing. The preview below therefore has to
    // run them again, or it would miss the row inserted meanwhile.
    EXPECT_TRUE(form->Q_Relatorio->active());
    EXPECT_TRUE(form->Q_Caixas->active());
    const QStringList paginas = pdfPages(pdf);
    ASSERT_EQ(paginas.size(), 1);
    EXPECT_EQ(wordsAfter(paginas[0], QStringLiteral("TOUCINHO SUINO")),
              (QStringList {"1", "4,00", "1", "4,00", "0", "0,00"}));

    // A second read of the same box, saved by someone else.
    banco->exec(QStringLiteral("INSERT INTO KEVRA_PCP__INVENTARIO_CONTAGEM (ID_INVENTARIO_CONTAGEM, ID_INVENTARIO_PRODUTO, "
                               "ID_LOTE_ENTRADA, LEITURA) VALUES (9001, 3201, 12201, 'M')"));
    visualiza([&](uitest::FormDriver &) {
        // One box of 4,00 read twice now counts as 2, and the weight printed below doubles to
        // 8,00.
        EXPECT_EQ(form->Q_Relatorio->fieldByName(QStringLiteral("CONTAGEM_UN")).asFloat(), 2.0);
        EXPECT_EQ(F_Preview->ppViewer1->absolutePageNo(), 1);
        EXPECT_EQ(F_Preview->L_Status->caption(), QStringLiteral("Página 1 de 1"));
        const QStringList textos = textosDaPagina(0);
        EXPECT_TRUE(textos.contains(QStringLiteral("8,00"))) << textos.join(u'|').toStdString();
        EXPECT_TRUE(textos.contains(QStringLiteral("2"))) << textos.join(u'|').toStdString();
    });
    EXPECT_FALSE(form->Q_Relatorio->active());
    // Takes the extra reading out again, by the same id, so the inventory is back to one count.
    banco->exec(QStringLiteral("DELETE FROM KEVRA_PCP__INVENTARIO_CONTAGEM WHERE ID_INVENTARIO_CONTAGEM = 9001"));
}

TEST_F(FormularioTest, TickingDetailsBetweenPreviewsShowsTheBoxLists)
{
    driver->type(QString::number(kInventarioAlterado));
    visualiza([&](uitest::FormDriver &) {
        const QStringList textos = textosDaPagina(0);
        EXPECT_TRUE(textos.contains(QStringLiteral("TOUCINHO SUINO")));
        // 12201 is the lot entry id of the box and appears only in the box list, so its absence
        // shows that details are off while the product line is there.
        EXPECT_FALSE(textos.contains(QStringLiteral("12201")));
    });
    driver->click(QStringLiteral("cbCaixas"));
    ASSERT_TRUE(form->cbCaixas->isChecked());
    visualiza([&](uitest::FormDriver &) {
        const QStringList textos = textosDaPagina(0);
        EXPECT_TRUE(textos.contains(QStringLiteral("12201"))) << textos.join(u'|').toStdString();
        EXPECT_TRUE(textos.contains(QStringLiteral("4,00")));
    });
    driver->click(QStringLiteral("cbCaixas"));
    // A third preview without the tick proves that the option is read for each report and not kept
    // from the one before.
    visualiza([&](uitest::FormDriver &) { EXPECT_FALSE(textosDaPagina(0).contains(QStringLiteral("12201"))); });
}

} // namespace
