// The plain window TF_Single_Form5 through a descendant: design, Enter rule,
// Esc as the exit button.

#include "forms_fixture.h"

#include "C_Form5.h"

#include "ui/datagrid.h"
#include "ui/edit.h"
#include "ui/label.h"
#include "ui/style.h"

#include "db/query.h"

namespace {

// A descendant as a module screen would build it.
class TF_Cadastro : public TF_Single_Form5
{
public:
    explicit TF_Cadastro(QWidget *owner = nullptr)
        : TF_Single_Form5(owner)
    {
        setObjectName(QStringLiteral("F_Cadastro"));
        setCaption(QStringLiteral("Cadastro de Almoxarifados"));
        setClientSize(420, 260);
        auto label = [this](const QString &caption, int top) {
            auto *l = new ui::Label(caption, this);
            l->setTextAlignment(Qt::AlignRight);
            l->move(70 - l->width(), top + 4);
        };
        label(QStringLiteral("Código"), 50);
        edtCodigo = new ui::Edit(this);
        edtCodigo->setObjectName(QStringLiteral("edtCodigo"));
        edtCodigo->setGeometry(75, 50, 88, 21);
        label(QStringLiteral("Nome"), 77);
        edtNome = new ui::Edit(this);
        edtNome->setObjectName(QStringLiteral("edtNome"));
        edtNome->setGeometry(75, 77, 250, 21);
        label(QStringLiteral("Obs."), 104);
        memoObs = new ui::Memo(this);
        memoObs->setObjectName(QStringLiteral("memoObs"));
        memoObs->setGeometry(75, 104, 330, 50);
        DBGrid1 = new ui::DataGrid(this);
        DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
        DBGrid1->setGeometry(10, 162, 400, 88);
        DBGrid1->setTitleBold(true);
        OnCreate = [this](QObject *sender) { FormCreate(sender); };
    }

    void FormCreate(QObject *Sender) override
    {
        TF_Single_Form5::FormCreate(Sender);
        criado = true;
    }

    ui::Edit *edtCodigo;
    ui::Edit *edtNome;
    ui::Memo *memoObs;
    ui::DataGrid *DBGrid1;
    bool criado = false;
};

class SingleFormTest : public FormsTest
{
protected:
    void SetUp() override
    {
        FormsTest::SetUp();
        m_db = std::make_unique<uitest::ScratchDatabase>();
        m_db->exec(QStringLiteral(
            "CREATE TABLE ALMOX (CODIGO NUMBER, NOME VARCHAR2(30), CIDADE VARCHAR2(30));"
            "INSERT INTO ALMOX VALUES (1, 'Câmara Fria', 'Chapecó'), (2, 'Expedição', 'Concórdia');"));
        m_query.setDatabaseName(QStringLiteral("Data_Base"));
        m_query.sql().add(QStringLiteral("select codigo, nome, cidade from almox order by codigo"));
        form = ui::create<TF_Cadastro>();
        form->DBGrid1->setQuery(&m_query);
        m_query.open();
    }
    void TearDown() override
    {
        form->free();
        m_query.close();
        m_db.reset();
        FormsTest::TearDown();
    }

    std::unique_ptr<uitest::ScratchDatabase> m_db;
    db::TQuery m_query;
    TF_Cadastro *form = nullptr;
};

TEST_F(SingleFormTest, DesignOfTheChain)
{
    EXPECT_TRUE(form->criado);
    EXPECT_TRUE(form->keyPreview());
    EXPECT_EQ(form->borderStyle(), ui::Form::BorderStyle::Sizeable);
    EXPECT_EQ(form->borderIcons(), ui::Form::BorderIcons(ui::Form::SystemMenu | ui::Form::Minimize));
    EXPECT_EQ(form->position(), ui::Form::Position::ScreenCenter);
    EXPECT_EQ(form->font().family(), QStringLiteral("Liberation Sans"));
    EXPECT_EQ(form->font().pixelSize(), 11);
    form->show();
    ui::realign(form);
    EXPECT_EQ(form->Panel_ToolBar->geometry(), QRect(0, 0, 420, 37));
    EXPECT_EQ(form->Panel_ToolBar->palette().color(QPalette::Window), ui::clWhite());
    EXPECT_EQ(form->Panel_TopToolBar->geometry(), QRect(0, 0, 420, 5));
    EXPECT_EQ(form->ToolBar1->geometry(), QRect(0, 5, 420, 30));
    EXPECT_EQ(form->Bevel_Panel->geometry(), QRect(0, 34, 420, 3));
    EXPECT_EQ(form->Panel_Separator_1->geometry(), QRect(0, 0, 1, 26));
    EXPECT_EQ(form->B_Sair->geometry(), QRect(1, 0, 65, 26));
    EXPECT_EQ(form->B_Sair->caption(), QStringLiteral("&Sair"));
    EXPECT_EQ(form->B_Sair->hint(), QStringLiteral("Fechar a tela"));
    EXPECT_EQ(form->B_Sair->toolTip(), QStringLiteral("Fechar a tela"));
    EXPECT_TRUE(form->B_Sair->font().bold());
    EXPECT_EQ(form->B_Sair->palette().color(QPalette::ButtonText), ui::clNavy());
    EXPECT_FALSE(form->B_Sair->glyph().isNull());
    EXPECT_EQ(form->popupMenu(), form->PopupMenu3);
    EXPECT_EQ(form->Sair1->caption(), QStringLiteral("&Sair"));
    EXPECT_EQ(form->Sair1->shortCut(), QKeySequence(Qt::Key_Escape));
    form->hide();
}

TEST_F(SingleFormTest, PlainGlobalFormDesign)
{
    auto *global = ui::create<TF_Global_Form5>();
    EXPECT_EQ(global->caption(), QStringLiteral("<Inserir um Título>"));
    EXPECT_EQ(global->clientSize(), QSize(398, 210));
    EXPECT_EQ(global->borderStyle(), ui::Form::BorderStyle::Single);
    EXPECT_FALSE(global->keyPreview());
    global->free();
}

TEST_F(SingleFormTest, EnterInAnEditMovesOnWithoutCharacterOrBeep)
{
    QStringList seen;
    form->edtCodigo->OnKeyPress = [&](QObject *, QChar &key) { seen << QString(key); };
    uitest::FormDriver driver(form);
    driver.showModeless();
    EXPECT_EQ(form->activeControl(), form->edtCodigo);
    driver.type(QStringLiteral("12"));
    driver.press(Qt::Key_Return);
    EXPECT_EQ(form->activeControl(), form->edtNome);
    EXPECT_EQ(form->edtCodigo->text(), QStringLiteral("12"));
    EXPECT_EQ(seen, (QStringList {QStringLiteral("1"), QStringLiteral("2")}));
    EXPECT_EQ(uitest::beeps().count(), 0);
    driver.press(Qt::Key_Enter); // the keypad's Enter too
    EXPECT_EQ(form->activeControl(), form->memoObs);
}

TEST_F(SingleFormTest, EnterInAMemoBreaksTheLineAndStays)
{
    uitest::FormDriver driver(form);
    driver.showModeless();
    driver.focus(QStringLiteral("memoObs"));
    driver.type(QStringLiteral("a"));
    driver.press(Qt::Key_Return);
    driver.type(QStringLiteral("b"));
    EXPECT_EQ(form->activeControl(), form->memoObs);
    EXPECT_EQ(form->memoObs->lines(), (QStringList {QStringLiteral("a"), QStringLiteral("b")}));
}

TEST_F(SingleFormTest, EnterInTheGridMovesTheColumnAndWrapsAfterTheLast)
{
    uitest::FormDriver driver(form);
    driver.showModeless();
    driver.focus(QStringLiteral("DBGrid1"));
    ASSERT_EQ(form->activeControl(), form->DBGrid1);
    EXPECT_EQ(form->DBGrid1->selectedIndex(), 0);
    const int expected[] = {1, 2, 0, 1};
    for (int column : expected) {
        driver.press(Qt::Key_Return);
        EXPECT_EQ(form->DBGrid1->selectedIndex(), column);
        EXPECT_EQ(form->activeControl(), form->DBGrid1);
    }
}

TEST_F(SingleFormTest, EscInAModalDescendantEndsWithCancelLikeTheExitButton)
{
    uitest::ModalScript script;
    script.when(QStringLiteral("F_Cadastro"), [](uitest::FormDriver &f) {
        f.type(QStringLiteral("9"));
        f.press(Qt::Key_Escape);
    });
    script.when(QStringLiteral("F_Cadastro"), [](uitest::FormDriver &f) { f.click(QStringLiteral("B_Sair")); });
    script.when(QStringLiteral("F_Cadastro"), [](uitest::FormDriver &f) { f.pressAlt(QLatin1Char('s')); });
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(form->showModal(), ui::mrCancel);
    EXPECT_EQ(script.shownCount(QStringLiteral("F_Cadastro")), 3);
    EXPECT_EQ(form->edtCodigo->text(), QStringLiteral("9"));
}

TEST_F(SingleFormTest, EscRunsTheHandlerBoundToTheExitButton)
{
    int own = 0;
    form->B_Sair->OnClick = [&](QObject *sender) {
        EXPECT_EQ(sender, form->B_Sair);
        ++own;
        form->setModalResult(ui::mrOk);
    };
    uitest::ModalScript script;
    script.when(QStringLiteral("F_Cadastro"), [](uitest::FormDriver &f) { f.press(Qt::Key_Escape); });
    EXPECT_EQ(form->showModal(), ui::mrOk);
    EXPECT_EQ(own, 1);
}

TEST_F(SingleFormTest, ModelessDescendantHidesOnExit)
{
    uitest::FormDriver driver(form);
    driver.showModeless();
    driver.press(Qt::Key_Escape);
    EXPECT_FALSE(form->isVisible());
}

TEST_F(SingleFormTest, Screenshot)
{
    form->edtCodigo->setText(QStringLiteral("1"));
    form->edtNome->setText(QStringLiteral("Câmara Fria"));
    form->memoObs->setText(QStringLiteral("Estoque de produtos resfriados."));
    uitest::FormDriver(form).showModeless();
    screenshot(form, QStringLiteral("TF_Single_Form5_descendente.png"));
}

} // namespace
