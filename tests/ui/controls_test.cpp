// Controls: buttons and accelerators, menus, check boxes, combo box, memo,
// and the data grid over a query.

#include "ui_fixture.h"

#include "core/errors.h"
#include "db/query.h"
#include "ui/combobox.h"
#include "ui/containers.h"
#include "ui/datagrid.h"

#include <QAbstractButton>
#include <QHeaderView>

namespace {

using ControlsTest = UiTest;

TEST_F(ControlsTest, AltLetterClicksVisibleEnabledButtonsOnly)
{
    auto *form = ui::create<TestForm>();
    int ok = 0;
    int hidden = 0;
    form->B_Ok->OnClick = [&](QObject *) { ++ok; };
    form->B_Oculto->OnClick = [&](QObject *) { ++hidden; };
    uitest::FormDriver driver(form);
    driver.showModeless();
    driver.pressAlt(QLatin1Char('o'));
    driver.pressAlt(QLatin1Char('h'));
    EXPECT_EQ(ok, 1);
    EXPECT_EQ(hidden, 0);
    form->B_Ok->setEnabled(false);
    driver.pressAlt(QLatin1Char('o'));
    EXPECT_EQ(ok, 1);
    EXPECT_EQ(form->edit1->text(), QString());
    form->free();
}

TEST_F(ControlsTest, ButtonClickFailureIsReportedAndTheNextClickWorks)
{
    auto *form = ui::create<TestForm>();
    int clicks = 0;
    form->B_Ok->OnClick = [&](QObject *) {
        if (++clicks == 1)
            throw core::Exception(QStringLiteral("primeira falha"));
    };
    uitest::FormDriver driver(form);
    driver.showModeless();
    driver.click(QStringLiteral("B_Ok"));
    driver.click(QStringLiteral("B_Ok"));
    EXPECT_EQ(clicks, 2);
    EXPECT_EQ(uitest::exceptions(), QStringList {QStringLiteral("primeira falha")});
    // Programmatic clicks let the failure go on to the caller.
    clicks = 0;
    EXPECT_THROW(form->B_Ok->click(), core::Exception);
    form->free();
}

TEST_F(ControlsTest, AcceleratorOfCaptions)
{
    EXPECT_EQ(ui::acceleratorOf(QStringLiteral("&Sair")), QLatin1Char('S'));
    EXPECT_EQ(ui::acceleratorOf(QStringLiteral("E&xit")), QLatin1Char('X'));
    EXPECT_EQ(ui::acceleratorOf(QStringLiteral("Mi&núsculas")), QLatin1Char('N'));
    EXPECT_TRUE(ui::acceleratorOf(QStringLiteral("A && B")).isNull());
    EXPECT_EQ(ui::stripAccelerator(QStringLiteral("&Gráfico && mais")), QStringLiteral("Gráfico & mais"));
}

TEST_F(ControlsTest, ControlMenuShortcutComesBeforeTheFormMenuAndTheKeyEvents)
{
    auto *form = ui::create<TestForm>();
    auto *editMenu = new ui::PopupMenu(form);
    ui::MenuItem *localizar = editMenu->addItem(QStringLiteral("Localizar1"), QStringLiteral("Localizar"),
                                                QKeySequence(Qt::Key_Return));
    form->edit1->setPopupMenu(editMenu);
    QStringList log;
    localizar->OnClick = [&](QObject *) { log << QStringLiteral("localizar"); };
    form->fechar->OnClick = [&](QObject *) { log << QStringLiteral("fechar"); };
    form->edit1->OnKeyDown = [&](QObject *, quint16 &, ui::ShiftState) { log << QStringLiteral("keydown"); };
    uitest::FormDriver driver(form);
    driver.showModeless();
    driver.press(Qt::Key_Return);
    driver.press(Qt::Key_Escape); // the form's menu, from inside the edit
    EXPECT_EQ(log, (QStringList {QStringLiteral("localizar"), QStringLiteral("fechar")}));
    log.clear();
    localizar->setEnabled(false);
    driver.press(Qt::Key_Return);
    EXPECT_EQ(log, QStringList {QStringLiteral("keydown")});
    form->free();
}

TEST_F(ControlsTest, CheckAndRadioClickOnChange)
{
    auto *form = ui::create<TestForm>();
    auto *check = new ui::CheckBox(QStringLiteral("&Ativos"), form);
    check->setObjectName(QStringLiteral("chkAtivos"));
    check->setGeometry(10, 140, 100, 17);
    auto *r1 = new ui::RadioButton(QStringLiteral("&Maiúsculas"), form);
    r1->setGeometry(150, 140, 100, 17);
    r1->setObjectName(QStringLiteral("r1"));
    auto *r2 = new ui::RadioButton(QStringLiteral("Mi&núsculas"), form);
    r2->setGeometry(150, 160, 100, 17);
    r2->setObjectName(QStringLiteral("r2"));
    int checkClicks = 0;
    int r2Clicks = 0;
    check->OnClick = [&](QObject *) { ++checkClicks; };
    r2->OnClick = [&](QObject *) { ++r2Clicks; };
    r1->setChecked(true);
    uitest::FormDriver driver(form);
    driver.showModeless();
    check->setChecked(true);
    check->setChecked(true);
    EXPECT_EQ(checkClicks, 1);
    driver.click(QStringLiteral("chkAtivos"));
    EXPECT_FALSE(check->isChecked());
    EXPECT_EQ(checkClicks, 2);
    driver.pressAlt(QLatin1Char('n'));
    EXPECT_TRUE(r2->isChecked());
    EXPECT_FALSE(r1->isChecked());
    EXPECT_EQ(r2Clicks, 1);
    EXPECT_EQ(form->activeControl(), r2);
    form->free();
}

TEST_F(ControlsTest, CheckAndRadioSetThroughTheBaseClassClickGuarded)
{
    auto *form = ui::create<TestForm>();
    auto *check = new ui::CheckBox(QStringLiteral("&Ativos"), form);
    auto *radio = new ui::RadioButton(QStringLiteral("&Idêntico"), form);
    int checkClicks = 0;
    int radioClicks = 0;
    check->OnClick = [&](QObject *) {
        ++checkClicks;
        throw core::Exception(QStringLiteral("Falhou marcação"));
    };
    radio->OnClick = [&](QObject *) { ++radioClicks; };
    QAbstractButton *checkBase = check;
    QAbstractButton *radioBase = radio;
    // The failure goes to the application, not to the caller of setChecked.
    EXPECT_NO_THROW(checkBase->setChecked(true));
    radioBase->setChecked(true);
    radioBase->setChecked(false);
    EXPECT_EQ(checkClicks, 1);
    EXPECT_EQ(radioClicks, 1);
    EXPECT_EQ(uitest::exceptions(), QStringList {QStringLiteral("Falhou marcação")});
    form->free();
}

TEST_F(ControlsTest, ComboChangeOnlyFromTheUser)
{
    auto *form = ui::create<TestForm>();
    auto *combo = new ui::ComboBox(form, ui::ComboBox::Style::DropDownList);
    combo->setObjectName(QStringLiteral("combo"));
    combo->setGeometry(10, 140, 120, 22);
    combo->setItems({QStringLiteral("Largura da Página"), QStringLiteral("Página Inteira")});
    int changes = 0;
    combo->OnChange = [&](QObject *) { ++changes; };
    combo->setItemIndex(0);
    EXPECT_EQ(combo->text(), QStringLiteral("Largura da Página"));
    EXPECT_EQ(changes, 0);
    uitest::FormDriver driver(form);
    driver.showModeless();
    driver.focus(QStringLiteral("combo"));
    driver.press(Qt::Key_Down);
    EXPECT_EQ(combo->itemIndex(), 1);
    EXPECT_EQ(changes, 1);

    auto *editable = new ui::ComboBox(form, ui::ComboBox::Style::DropDown);
    editable->setItems({QStringLiteral("Excel"), QStringLiteral("PDF")});
    editable->setText(QStringLiteral("Outro"));
    EXPECT_EQ(editable->text(), QStringLiteral("Outro"));
    EXPECT_EQ(editable->itemIndex(), -1);
    form->free();
}

TEST_F(ControlsTest, MemoLinesAndText)
{
    ui::Memo memo;
    memo.setText(QStringLiteral("linha 1\r\nlinha 2\r\n"));
    EXPECT_EQ(memo.lines(), (QStringList {QStringLiteral("linha 1"), QStringLiteral("linha 2")}));
    EXPECT_EQ(memo.text(), QStringLiteral("linha 1\r\nlinha 2\r\n"));
    memo.setText(QString());
    EXPECT_EQ(memo.text(), QString());
}

TEST_F(ControlsTest, DockedChildrenStackInOrder)
{
    QWidget parent;
    parent.resize(300, 200);
    auto *top = new ui::Panel(&parent);
    top->resize(10, 37);
    ui::setAlign(top, ui::Align::Top);
    auto *bottom = new ui::Panel(&parent);
    bottom->resize(10, 15);
    ui::setAlign(bottom, ui::Align::Bottom);
    auto *client = new ui::Panel(&parent);
    ui::setAlign(client, ui::Align::Client);
    ui::realign(&parent);
    EXPECT_EQ(top->geometry(), QRect(0, 0, 300, 37));
    EXPECT_EQ(bottom->geometry(), QRect(0, 185, 300, 15));
    EXPECT_EQ(client->geometry(), QRect(0, 37, 300, 148));
    top->hide();
    ui::realign(&parent);
    EXPECT_EQ(client->geometry(), QRect(0, 0, 300, 185));
}

class GridTest : public UiTest
{
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        m_db = std::make_unique<uitest::ScratchDatabase>();
        m_db->exec(QStringLiteral(
            "CREATE TABLE ITEM (CODIGO NUMBER, NOME VARCHAR2(20), DATA DATE);"
            "INSERT INTO ITEM VALUES (1, 'Alfa', 45000), (2, 'Beta', 45001.5), (3, 'Gama', NULL);"));
        m_query.setDatabaseName(QStringLiteral("Data_Base"));
        m_query.sql().add(QStringLiteral("select codigo, nome, data from item order by codigo"));
    }
    void TearDown() override
    {
        m_query.close();
        m_db.reset();
        UiTest::TearDown();
    }

    std::unique_ptr<uitest::ScratchDatabase> m_db;
    db::TQuery m_query;
};

TEST_F(GridTest, ShowsTheQueryAndFollowsItsRecord)
{
    auto *form = ui::create<TestForm>();
    auto *grid = new ui::DataGrid(form);
    grid->setObjectName(QStringLiteral("DBGrid1"));
    grid->setGeometry(10, 140, 300, 120);
    grid->setQuery(&m_query);
    m_query.open();
    ASSERT_EQ(grid->columnCount(), 3);
    EXPECT_EQ(grid->column(0)->fieldName(), QStringLiteral("CODIGO"));
    EXPECT_EQ(grid->model()->rowCount(), 3);
    EXPECT_EQ(grid->model()->data(grid->model()->index(1, 1)).toString(), QStringLiteral("Beta"));
    EXPECT_EQ(grid->model()->data(grid->model()->index(1, 2)).toString(), QStringLiteral("16/03/2023 12:00:00"));
    EXPECT_EQ(grid->model()->data(grid->model()->index(2, 2)).toString(), QString());

    m_query.last();
    EXPECT_EQ(grid->currentIndex().row(), 2);
    grid->setCurrentIndex(grid->model()->index(1, 2));
    EXPECT_EQ(m_query.recNo(), 2);
    EXPECT_EQ(grid->selectedIndex(), 2);

    ui::GridColumn *titled = nullptr;
    int doubles = 0;
    grid->OnTitleClick = [&](ui::GridColumn *column) { titled = column; };
    grid->OnDblClick = [&](QObject *) { ++doubles; };
    uitest::FormDriver driver(form);
    driver.showModeless();
    emit grid->horizontalHeader()->sectionClicked(1);
    ASSERT_NE(titled, nullptr);
    EXPECT_EQ(titled->fieldName(), QStringLiteral("NOME"));
    EXPECT_EQ(titled->grid(), grid);
    driver.doubleClick(QStringLiteral("DBGrid1"));
    EXPECT_EQ(doubles, 1);
    form->free();
}

TEST_F(GridTest, OwnColumnsAndHiddenOnes)
{
    auto *form = ui::create<TestForm>();
    auto *grid = new ui::DataGrid(form);
    grid->addColumn(QStringLiteral("NOME"), QStringLiteral("Nome"), 120);
    grid->addColumn(QStringLiteral("CODIGO"))->setVisible(false);
    grid->setQuery(&m_query);
    m_query.open();
    EXPECT_EQ(grid->columnCount(), 2);
    EXPECT_EQ(grid->model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Nome"));
    EXPECT_TRUE(grid->isColumnHidden(1));
    EXPECT_EQ(grid->columnWidth(0), 120);
    m_query.close();
    EXPECT_EQ(grid->model()->rowCount(), 0);
    form->free();
}

} // namespace
