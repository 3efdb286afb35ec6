// The application object: exception hand-off, forms it owns, services.

#include "ui_fixture.h"

#include "core/errors.h"
#include "core/exceptionhandler.h"
#include "ui/application.h"
#include "ui/dialogs.h"

#include <stdexcept>

namespace {

using ApplicationTest = UiTest;

TEST_F(ApplicationTest, FailureOfAGuardedActionGoesToTheExceptionEvent)
{
    QObject sender;
    QObject *seen = nullptr;
    uitest::application().OnException = [&](QObject *s, const std::exception &e) {
        seen = s;
        uitest::exceptions() << ui::exceptionMessage(e);
    };
    EXPECT_FALSE(ui::guard(&sender, [] { throw core::Exception(QStringLiteral("Falhou ação")); }));
    EXPECT_EQ(seen, &sender);
    EXPECT_EQ(uitest::exceptions(), QStringList {QStringLiteral("Falhou ação")});
    EXPECT_EQ(uitest::messages().count(), 0);
}

TEST_F(ApplicationTest, SilentAbortIsDroppedWithoutMessage)
{
    EXPECT_FALSE(ui::guard(nullptr, [] { core::abortSilently(); }));
    core::handleException(std::make_exception_ptr(core::SilentAbort()));
    EXPECT_TRUE(uitest::exceptions().isEmpty());
    EXPECT_EQ(uitest::messages().count(), 0);
}

TEST_F(ApplicationTest, CoreHandOffReachesTheApplication)
{
    // Controls below the forms layer hand failures to core::handleException.
    core::handleException(std::make_exception_ptr(std::runtime_error("de baixo")));
    EXPECT_EQ(uitest::exceptions(), QStringList {QStringLiteral("de baixo")});
}

TEST_F(ApplicationTest, DefaultDisplayIsAMessageBoxWithTheText)
{
    struct Case
    {
        const char *message;
        const char *shown;
    };
    const Case cases[] = {
        {"Falhou", "Falhou."},
        {"Terminou.", "Terminou."},
        {"Atenção!", "Atenção!"},
        {"ORA-00942: table or view does not exist", "ORA-00942: table or view does not exist."},
    };
    uitest::application().OnException = nullptr;
    for (const Case &c : cases) {
        uitest::messages().clear();
        ui::guard(nullptr, [&] { throw core::Exception(QString::fromUtf8(c.message)); });
        ASSERT_EQ(uitest::messages().count(), 1) << c.message;
        const auto &shown = uitest::messages().last().request;
        EXPECT_EQ(shown.text, QString::fromUtf8(c.shown));
        EXPECT_EQ(shown.caption, QStringLiteral("Kevra"));
        EXPECT_EQ(shown.icon, ui::MessageIcon::Error);
        EXPECT_EQ(shown.buttons, ui::MessageButtons(ui::mbOK));
    }
}

TEST_F(ApplicationTest, FailingExceptionEventFallsBackToTheDefaultDisplay)
{
    uitest::application().OnException = [](QObject *, const std::exception &) {
        throw core::Exception(QStringLiteral("handler quebrou"));
    };
    ui::guard(nullptr, [] { throw core::Exception(QStringLiteral("original")); });
    ASSERT_EQ(uitest::messages().count(), 1);
    EXPECT_EQ(uitest::messages().last().request.text, QStringLiteral("handler quebrou."));
}

TEST_F(ApplicationTest, ExceptionEventFromAMember)
{
    struct Tradutor
    {
        QStringList vistos;
        void Translate(QObject *, const std::exception &e) { vistos << ui::exceptionMessage(e); }
    } tradutor;
    uitest::application().setOnException(&tradutor, &Tradutor::Translate);
    ui::guard(nullptr, [] { throw core::Exception(QStringLiteral("x")); });
    EXPECT_EQ(tradutor.vistos, QStringList {QStringLiteral("x")});
}

struct Criado;
Criado *F_Criado = nullptr;

struct Criado : ui::Form
{
    explicit Criado(QWidget *owner)
        : ui::Form(owner)
    {
        OnCreate = [this](QObject *) { variavelNaCriacao = F_Criado; };
    }
    Criado *variavelNaCriacao = nullptr;
};

TEST_F(ApplicationTest, CreateFormSetsTheVariableBeforeTheCreationEvent)
{
    Criado *form = uitest::application().createForm(F_Criado);
    EXPECT_EQ(form, F_Criado);
    EXPECT_EQ(form->variavelNaCriacao, form);
    EXPECT_TRUE(uitest::application().forms().contains(form));
    form->free();
    EXPECT_FALSE(uitest::application().forms().contains(form));
}

TEST_F(ApplicationTest, ReleaseFreesTheFormOnceTheEventIsProcessed)
{
    auto *form = ui::create<TestForm>();
    QPointer<TestForm> alive(form);
    int destroyed = 0;
    form->OnDestroy = [&](QObject *) { ++destroyed; };
    form->show();
    uitest::application().releaseForm(form);
    EXPECT_TRUE(alive);
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(destroyed, 0);
    uitest::processEvents();
    EXPECT_FALSE(alive);
    EXPECT_EQ(destroyed, 1);
}

TEST_F(ApplicationTest, FailedCreationFreesTheFormAndGoesOn)
{
    struct Falha : ui::Form
    {
        explicit Falha(QWidget *owner)
            : ui::Form(owner)
        {
            setObjectName(QStringLiteral("F_Falha"));
            OnCreate = [](QObject *) { throw core::Exception(QStringLiteral("sem conexão")); };
        }
    };
    EXPECT_THROW(ui::create<Falha>(), core::Exception);
    uitest::processEvents();
    for (ui::Form *form : uitest::application().forms())
        EXPECT_NE(form->objectName(), QStringLiteral("F_Falha"));
}

TEST_F(ApplicationTest, OwnedFormsGoWithTheirOwner)
{
    auto *owner = ui::create<TestForm>();
    auto *owned = ui::create<TestForm>(owner);
    int destroyed = 0;
    owned->OnDestroy = [&](QObject *) { ++destroyed; };
    QPointer<TestForm> alive(owned);
    owner->free();
    EXPECT_FALSE(alive);
    EXPECT_EQ(destroyed, 1);
}

TEST_F(ApplicationTest, WaitCursorShowsTheHourglassUntilItGoes)
{
    EXPECT_FALSE(ui::isWaitCursor());
    try {
        ui::WaitCursor wait;
        EXPECT_TRUE(ui::isWaitCursor());
        throw core::Exception(QStringLiteral("x"));
    } catch (const core::Exception &) {
    }
    EXPECT_FALSE(ui::isWaitCursor());
}

TEST_F(ApplicationTest, SaveDialogAppendsTheDefaultExtension)
{
    struct Case
    {
        std::optional<QString> answer;
        bool confirmed;
        QString fileName;
    };
    const Case cases[] = {
        {QStringLiteral("/tmp/inv"), true, QStringLiteral("/tmp/inv.xlsx")},
        {QStringLiteral("/tmp/inv.pdf"), true, QStringLiteral("/tmp/inv.pdf")},
        {std::nullopt, false, QStringLiteral("antes")},
    };
    for (const Case &c : cases) {
        ui::SaveDialog dialog;
        dialog.setDefaultExt(QStringLiteral("xlsx"));
        dialog.setFileName(QStringLiteral("antes"));
        uitest::fileDialogs().answerNext(c.answer);
        EXPECT_EQ(dialog.execute(), c.confirmed);
        EXPECT_EQ(dialog.fileName(), c.fileName);
    }
    EXPECT_EQ(uitest::fileDialogs().requests().back().defaultExt, QStringLiteral("xlsx"));
}

TEST_F(ApplicationTest, MessageHelpersUseTheServiceAndStandardCaptions)
{
    uitest::messages().answerNext(ui::mrNo);
    EXPECT_EQ(ui::messageDlg(QStringLiteral("Deseja?"), ui::MessageIcon::Question, ui::mbYes | ui::mbNo),
              ui::mrNo);
    EXPECT_EQ(uitest::messages().last().request.caption, QStringLiteral("Confirmação"));
    EXPECT_EQ(ui::messageBox(QStringLiteral("Informe!"), QStringLiteral(".:: Advertência ::."),
                             ui::MessageIcon::Warning),
              ui::mrOk);
    EXPECT_EQ(uitest::messages().last().request.caption, QStringLiteral(".:: Advertência ::."));
    ui::beep();
    ui::setClipboardText(QStringLiteral("a\r\nb"));
    EXPECT_EQ(uitest::beeps().count(), 1);
    EXPECT_EQ(ui::clipboardText(), QStringLiteral("a\r\nb"));
}

} // namespace
