// The report-form base TF_Print_Form5: design, the guard around preview and
// print, the Enter rule, Preview, printer setup and the translations.

#include "forms_fixture.h"

#include "C_Print_Form5.h"
#include "U_Preview.h"

#include "report/report.h"
#include "report/viewer.h"

#include "core/errors.h"
#include "db/query.h"
#include "i18n/formtranslator.h"
#include "i18n/languagedispatcher.h"
#include "ui/datagrid.h"
#include "ui/edit.h"
#include "ui/label.h"

namespace {

// A derived report form with one handler for both buttons, as the module's
// report screen has.
class TF_Relatorio : public TF_Print_Form5
{
public:
    explicit TF_Relatorio(QWidget *owner = nullptr)
        : TF_Print_Form5(owner)
    {
        setObjectName(QStringLiteral("F_Relatorio"));
        setCaption(QStringLiteral("Relatório - Teste"));
        setClientSize(531, 240);
        auto *label = new ui::Label(QStringLiteral("Inventário"), this);
        label->move(75, 74);
        edtInventario = new ui::Edit(this);
        edtInventario->setObjectName(QStringLiteral("edtInventario"));
        edtInventario->setGeometry(126, 69, 88, 21);
        edtOutro = new ui::Edit(this);
        edtOutro->setObjectName(QStringLiteral("edtOutro"));
        edtOutro->setGeometry(126, 95, 88, 21);
        memo = new ui::Memo(this);
        memo->setObjectName(QStringLiteral("memo"));
        memo->setGeometry(126, 121, 200, 40);
        B_Visualiza->OnClick = [this](QObject *sender) { VisualizaImprime(sender); };
        B_Imprime->OnClick = [this](QObject *sender) { VisualizaImprime(sender); };
    }

    void VisualizaImprime(QObject *Sender)
    {
        senders << Sender;
        activeAtCall = activeControl();
        flagAtCall = botaoClicado();
        if (acao)
            acao(Sender);
    }

    ui::Edit *edtInventario;
    ui::Edit *edtOutro;
    ui::Memo *memo;
    QList<QObject *> senders;
    QWidget *activeAtCall = reinterpret_cast<QWidget *>(1);
    bool flagAtCall = false;
    std::function<void(QObject *)> acao;
};

class PrintFormTest : public FormsTest
{
protected:
    void SetUp() override
    {
        FormsTest::SetUp();
        form = ui::create<TF_Relatorio>();
        driver = std::make_unique<uitest::FormDriver>(form);
    }
    void TearDown() override
    {
        driver.reset();
        if (form)
            form->free();
        FormsTest::TearDown();
    }

    TF_Relatorio *form = nullptr;
    std::unique_ptr<uitest::FormDriver> driver;
};

TEST_F(PrintFormTest, DesignOfTheBase)
{
    auto *base = ui::create<TF_Print_Form5>();
    EXPECT_EQ(base->objectName(), QStringLiteral("F_Print_Form5"));
    EXPECT_EQ(base->caption(), QStringLiteral("Relatorio"));
    EXPECT_EQ(base->clientSize(), QSize(481, 199));
    EXPECT_EQ(base->borderStyle(), ui::Form::BorderStyle::Single);
    EXPECT_EQ(base->borderIcons(), ui::Form::BorderIcons(ui::Form::SystemMenu));
    EXPECT_EQ(base->position(), ui::Form::Position::ScreenCenter);
    EXPECT_TRUE(base->keyPreview());
    EXPECT_TRUE(base->PrintDialog1->pageNumbers());
    base->show();
    ui::realign(base);
    EXPECT_EQ(base->Panel_ToolBar->geometry(), QRect(0, 0, 481, 37));
    EXPECT_EQ(base->ToolBar1->geometry(), QRect(0, 5, 481, 30));
    struct Case
    {
        ui::SpeedButton *button;
        const char *caption;
        const char *hint;
        bool visible;
        int left;
    };
    const Case cases[] = {
        {base->B_Visualiza, "&Visualiza", "Exibir o relatório em vídeo", true, 0},
        {base->B_Imprime, "&Imprime", "Imprimir o relatório", true, 65},
        {base->B_Exportar, "E&xportar", "Exportar", false, -1},
        {base->B_Envia, "&Envia", "Enviar E-mail", false, -1},
        {base->B_Sair, "&Sair", "Fechar a janela", true, 130},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(c.button->caption(), QString::fromUtf8(c.caption));
        EXPECT_EQ(c.button->hint(), QString::fromUtf8(c.hint));
        EXPECT_EQ(c.button->isVisibleTo(base), c.visible) << c.caption;
        EXPECT_EQ(c.button->size(), QSize(65, 26));
        EXPECT_TRUE(c.button->flat());
        EXPECT_TRUE(c.button->font().bold());
        if (c.visible) {
            EXPECT_EQ(c.button->pos(), QPoint(c.left, 0)) << c.caption;
        }
    }
    EXPECT_EQ(base->ToolButton1->geometry(), QRect(195, 0, 8, 26));
    EXPECT_FALSE(base->B_Envia->OnClick);
    EXPECT_FALSE(base->B_Exportar->OnClick);
    screenshot(base, QStringLiteral("TF_Print_Form5.png"));
    base->free();
}

TEST_F(PrintFormTest, GuardCallsTheDerivedHandlerWithTheButtonAfterClearingTheFocus)
{
    QStringList log;
    form->edtInventario->OnExit = [&](QObject *) { log << QStringLiteral("exit"); };
    form->acao = [&](QObject *) { log << QStringLiteral("handler"); };
    driver->showModeless();
    ASSERT_EQ(form->activeControl(), form->edtInventario);
    driver->click(QStringLiteral("B_Visualiza"));
    driver->click(QStringLiteral("B_Imprime"));
    EXPECT_EQ(form->senders, (QList<QObject *> {form->B_Visualiza, form->B_Imprime}));
    EXPECT_EQ(log, (QStringList {QStringLiteral("exit"), QStringLiteral("handler"), QStringLiteral("handler")}));
    EXPECT_EQ(form->activeAtCall, nullptr);
    EXPECT_TRUE(form->flagAtCall);
    EXPECT_FALSE(form->botaoClicado());
}

TEST_F(PrintFormTest, SecondQuickClickIsRejectedSilently)
{
    // The first click's handler runs a message loop (as the preview does), in
    // which the second click, made while the program was busy, is delivered.
    form->acao = [&](QObject *) { uitest::application().processMessages(); };
    driver->showModeless();
    driver->postClick(QStringLiteral("B_Visualiza"));
    driver->postClick(QStringLiteral("B_Visualiza"));
    uitest::processEvents();
    EXPECT_EQ(form->senders.size(), 1);
    EXPECT_EQ(uitest::messages().count(), 0);
    EXPECT_TRUE(uitest::exceptions().isEmpty());
    EXPECT_FALSE(form->botaoClicado());
    driver->click(QStringLiteral("B_Visualiza"));
    EXPECT_EQ(form->senders.size(), 2);
}

TEST_F(PrintFormTest, PrintClickWhileThePreviewHandlerRunsIsRejected)
{
    form->acao = [&](QObject *sender) {
        if (sender == form->B_Visualiza)
            driver->click(QStringLiteral("B_Imprime"));
    };
    driver->showModeless();
    driver->click(QStringLiteral("B_Visualiza"));
    EXPECT_EQ(form->senders, QList<QObject *> {form->B_Visualiza});
    EXPECT_EQ(uitest::messages().count(), 0);
    EXPECT_TRUE(uitest::exceptions().isEmpty());
    driver->click(QStringLiteral("B_Imprime"));
    EXPECT_EQ(form->senders.size(), 2);
}

TEST_F(PrintFormTest, FailingHandlerIsShownAndTheNextClickWorks)
{
    form->acao = [&](QObject *) {
        if (form->senders.size() == 1)
            throw core::Exception(QStringLiteral("ORA-20001: Inventário bloqueado"));
    };
    uitest::application().OnException = nullptr; // the platform's own display
    driver->showModeless();
    driver->click(QStringLiteral("B_Visualiza"));
    ASSERT_EQ(uitest::messages().count(), 1);
    EXPECT_EQ(uitest::messages().last().request.text, QStringLiteral("ORA-20001: Inventário bloqueado."));
    EXPECT_FALSE(form->botaoClicado());
    driver->click(QStringLiteral("B_Visualiza"));
    EXPECT_EQ(form->senders.size(), 2);
    EXPECT_EQ(uitest::messages().count(), 1);
}

TEST_F(PrintFormTest, ExitFailureOfTheFocusedEditStopsTheAction)
{
    form->edtInventario->OnExit = [](QObject *) {
        throw core::ConversionError(QStringLiteral("'1a' is not a valid floating point value"));
    };
    driver->showModeless();
    driver->click(QStringLiteral("B_Visualiza"));
    EXPECT_TRUE(form->senders.isEmpty());
    EXPECT_EQ(uitest::exceptions(), QStringList {QStringLiteral("'1a' is not a valid floating point value")});
    EXPECT_FALSE(form->botaoClicado());
}

TEST_F(PrintFormTest, BaseFormButtonsDoNothing)
{
    auto *base = ui::create<TF_Print_Form5>();
    uitest::FormDriver baseDriver(base);
    baseDriver.showModeless();
    baseDriver.click(QStringLiteral("B_Visualiza"));
    baseDriver.click(QStringLiteral("B_Imprime"));
    EXPECT_TRUE(uitest::exceptions().isEmpty());
    EXPECT_EQ(uitest::messages().count(), 0);
    EXPECT_FALSE(base->botaoClicado());
    EXPECT_TRUE(base->isVisible());
    base->free();
}

TEST_F(PrintFormTest, AltLettersClickTheVisibleButtonsOnly)
{
    int envia = 0;
    int exporta = 0;
    form->B_Envia->OnClick = [&](QObject *) { ++envia; };
    form->B_Exportar->OnClick = [&](QObject *) { ++exporta; };
    driver->showModeless();
    driver->pressAlt(QLatin1Char('v'));
    driver->pressAlt(QLatin1Char('i'));
    driver->pressAlt(QLatin1Char('e'));
    driver->pressAlt(QLatin1Char('x'));
    EXPECT_EQ(form->senders, (QList<QObject *> {form->B_Visualiza, form->B_Imprime}));
    EXPECT_EQ(envia, 0);
    EXPECT_EQ(exporta, 0);
    EXPECT_EQ(form->edtInventario->text(), QString());
    form->hide();

    uitest::ModalScript script;
    script.when(QStringLiteral("F_Relatorio"), [](uitest::FormDriver &f) { f.pressAlt(QLatin1Char('s')); });
    EXPECT_EQ(form->showModal(), ui::mrCancel);
}

TEST_F(PrintFormTest, EnterMovesOnAndTheEditNeverSeesIt)
{
    QStringList typed;
    form->edtInventario->OnKeyPress = [&](QObject *, QChar &key) { typed << QString::number(key.unicode()); };
    driver->showModeless();
    driver->type(QStringLiteral("7"));
    driver->press(Qt::Key_Return);
    EXPECT_EQ(form->activeControl(), form->edtOutro);
    EXPECT_EQ(typed, QStringList {QStringLiteral("55")});
    driver->press(Qt::Key_Return);
    EXPECT_EQ(form->activeControl(), form->memo);
    driver->press(Qt::Key_Return);
    driver->type(QStringLiteral("x"));
    EXPECT_EQ(form->activeControl(), form->memo);
    EXPECT_EQ(form->memo->lines(), (QStringList {QString(), QStringLiteral("x")}));
}

TEST_F(PrintFormTest, EnterInAGridOnItsLastColumnSelectsTheFirst)
{
    uitest::ScratchDatabase database;
    database.exec(QStringLiteral("CREATE TABLE T (A NUMBER, B NUMBER); INSERT INTO T VALUES (1, 2);"));
    db::TQuery query;
    query.setDatabaseName(QStringLiteral("Data_Base"));
    query.sql().add(QStringLiteral("select a, b from t"));
    auto *grid = new ui::DataGrid(form);
    grid->setObjectName(QStringLiteral("DBGrid1"));
    grid->setGeometry(10, 170, 300, 60);
    grid->setQuery(&query);
    query.open();
    int gridKeys = 0;
    grid->OnKeyDown = [&](QObject *, quint16 &key, ui::ShiftState) { gridKeys += key == ui::VK_RETURN; };
    driver->showModeless();
    driver->focus(QStringLiteral("DBGrid1"));
    grid->setSelectedIndex(1);
    driver->press(Qt::Key_Return);
    EXPECT_EQ(grid->selectedIndex(), 0);
    EXPECT_EQ(form->activeControl(), grid);
    EXPECT_EQ(gridKeys, 1);
    grid->setQuery(nullptr);
    query.close();
}

TEST_F(PrintFormTest, PreviewShowsTheReportAndReleasesTheWindow)
{
    report::Report report;
    uitest::ModalScript script;
    report::Report *mostrado = nullptr;
    QWidget *dono = nullptr;
    script.when(QStringLiteral("F_Preview"), [&](uitest::FormDriver &f) {
        mostrado = F_Preview->ppViewer1->report();
        dono = F_Preview->parentWidget();
        f.close();
    });
    form->Preview(nullptr, &report);
    EXPECT_EQ(script.shownCount(QStringLiteral("F_Preview")), 1);
    EXPECT_EQ(mostrado, &report);
    EXPECT_EQ(dono, form);
    uitest::processEvents();
    EXPECT_EQ(F_Preview, nullptr) << "the window is released when it closes";

    // A second preview makes a window of its own.
    script.when(QStringLiteral("F_Preview"), [](uitest::FormDriver &f) { f.close(); });
    form->Preview(nullptr, &report);
    uitest::processEvents();
    EXPECT_EQ(script.shownCount(QStringLiteral("F_Preview")), 2);
    EXPECT_EQ(F_Preview, nullptr);
}

TEST_F(PrintFormTest, PrinterSetupIgnoresItsResult)
{
    uitest::printerDialogs().answerNext(false);
    form->B_ConfiguraClick(nullptr);
    ASSERT_EQ(uitest::printerDialogs().requests().size(), 1u);
    EXPECT_TRUE(uitest::printerDialogs().requests().front().pageNumbers);
    EXPECT_FALSE(form->botaoClicado());
}

TEST_F(PrintFormTest, TextsFollowTheLanguageDispatcher)
{
    i18n::LanguageDispatcher dispatcher;
    dispatcher.setActiveLanguage(2);
    TF_Print_Form5::setDispatcherIdiomas(&dispatcher);
    auto *base = ui::create<TF_Print_Form5>();
    base->show();
    EXPECT_EQ(base->caption(), QStringLiteral("Reporte"));
    EXPECT_EQ(base->B_Visualiza->caption(), QStringLiteral("&Ver"));
    EXPECT_EQ(base->B_Sair->caption(), QStringLiteral("&Salir"));
    EXPECT_EQ(base->B_Sair->hint(), QStringLiteral("Cierre la ventana"));
    EXPECT_EQ(base->B_Exportar->caption(), QStringLiteral("E&xportar"));
    EXPECT_EQ(uitest::application().dialogTexts().warning, QStringLiteral("Advertencia"));
    EXPECT_EQ(uitest::application().dialogTexts().yes, QStringLiteral("&Sí"));

    dispatcher.setActiveLanguage(3);
    EXPECT_EQ(base->caption(), QStringLiteral("Report"));
    EXPECT_EQ(base->B_Visualiza->caption(), QStringLiteral("&View"));
    EXPECT_EQ(base->B_Imprime->caption(), QStringLiteral("&Print"));
    EXPECT_EQ(base->B_Envia->hint(), QStringLiteral("Send E-mail"));
    EXPECT_EQ(uitest::application().dialogTexts().warning, QStringLiteral("Warning"));
    // In English Alt+X is the exit button's letter.
    uitest::FormDriver(base).activate();
    uitest::FormDriver(base).pressAlt(QLatin1Char('x'));
    EXPECT_FALSE(base->isVisible());

    dispatcher.setActiveLanguage(1);
    EXPECT_EQ(base->B_Sair->caption(), QStringLiteral("&Sair"));
    // A Portuguese user meets Portuguese titles and buttons.
    EXPECT_EQ(uitest::application().dialogTexts().warning, QStringLiteral("Aviso"));
    EXPECT_EQ(uitest::application().dialogTexts().yes, QStringLiteral("&Sim"));
    EXPECT_EQ(uitest::application().dialogTexts().noToAll, QStringLiteral("Não para t&odos"));
    EXPECT_EQ(base->caption(), QStringLiteral("Relatorio"));
    base->free();
    TF_Print_Form5::setDispatcherIdiomas(nullptr);
}

TEST_F(PrintFormTest, Screenshot)
{
    form->edtInventario->setText(QStringLiteral("1024"));
    driver->showModeless();
    screenshot(form, QStringLiteral("TF_Print_Form5_descendente.png"));
}

} // namespace
