// Forms: modal and modeless showing, closing, focus events and key routing.

#include "ui_fixture.h"

#include "core/errors.h"
#include "ui/application.h"

namespace {

using FormTest = UiTest;

TEST_F(FormTest, ModalFormEndsWithItsResult)
{
    struct Case
    {
        const char *what;
        std::function<void(uitest::FormDriver &)> steps;
        ui::ModalResult expected;
    };
    const Case cases[] = {
        {"close box", [](uitest::FormDriver &f) { f.close(); }, ui::mrCancel},
        {"button sets OK", [](uitest::FormDriver &f) { f.click(QStringLiteral("B_Ok")); }, ui::mrOk},
        {"menu shortcut Esc", [](uitest::FormDriver &f) { f.press(Qt::Key_Escape); }, ui::mrCancel},
    };
    for (const Case &c : cases) {
        auto *form = ui::create<TestForm>();
        form->B_Ok->OnClick = [form](QObject *) { form->setModalResult(ui::mrOk); };
        form->fechar->OnClick = [form](QObject *) { form->closeForm(); };
        int shown = 0;
        form->OnShow = [&](QObject *) { ++shown; };
        uitest::ModalScript script;
        script.when(QStringLiteral("F_Teste"), c.steps);
        EXPECT_EQ(form->showModal(), c.expected) << c.what;
        EXPECT_FALSE(form->isVisible()) << c.what;
        EXPECT_EQ(shown, 1) << c.what;
        form->free();
    }
}

TEST_F(FormTest, ModelessCloseAsksAndHides)
{
    auto *form = ui::create<TestForm>();
    bool allow = false;
    int closed = 0;
    form->OnCloseQuery = [&](QObject *, bool &canClose) { canClose = allow; };
    form->OnClose = [&](QObject *) { ++closed; };
    uitest::FormDriver driver(form);
    driver.showModeless();
    driver.close();
    EXPECT_TRUE(form->isVisible());
    allow = true;
    driver.close();
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(closed, 1);
    form->free();
}

TEST_F(FormTest, ShowingAVisibleFormModallyFails)
{
    auto *form = ui::create<TestForm>();
    form->show();
    EXPECT_THROW(form->showModal(), core::Exception);
    form->free();
}

TEST_F(FormTest, ScreenCentreAndFixedBorder)
{
    auto *form = ui::create<TestForm>();
    form->setBorderStyle(ui::Form::BorderStyle::Single);
    form->setPosition(ui::Form::Position::ScreenCenter);
    form->setClientSize(400, 200);
    form->show();
    const QRect screen = form->screen()->availableGeometry();
    EXPECT_NEAR(form->frameGeometry().center().x(), screen.center().x(), 1);
    EXPECT_NEAR(form->frameGeometry().center().y(), screen.center().y(), 1);
    EXPECT_EQ(form->clientSize(), QSize(400, 200));
    EXPECT_EQ(form->minimumSize(), form->maximumSize());
    form->free();
}

struct FocusLog
{
    QStringList events;
    void watch(ui::Control *control, const QString &name)
    {
        control->OnEnter = [this, name](QObject *) { events << QStringLiteral("enter ") + name; };
        control->OnExit = [this, name](QObject *) { events << QStringLiteral("exit ") + name; };
    }
};

TEST_F(FormTest, EnterAndExitOnlyBetweenControlsOfTheForm)
{
    auto *form = ui::create<TestForm>();
    FocusLog log;
    log.watch(form->edit1, QStringLiteral("edit1"));
    log.watch(form->edit2, QStringLiteral("edit2"));
    uitest::FormDriver driver(form);
    driver.showModeless();
    EXPECT_EQ(log.events, QStringList {QStringLiteral("enter edit1")});
    EXPECT_EQ(form->activeControl(), form->edit1);

    driver.press(Qt::Key_Tab);
    EXPECT_EQ(log.events, (QStringList {QStringLiteral("enter edit1"), QStringLiteral("exit edit1"),
                                        QStringLiteral("enter edit2")}));

    // Another window takes the focus and gives it back: no events.
    auto *other = ui::create<TestForm>();
    other->setObjectName(QStringLiteral("F_Outro"));
    uitest::FormDriver(other).showModeless();
    EXPECT_TRUE(other->isActiveWindow());
    other->hide();
    driver.activate();
    EXPECT_EQ(log.events.size(), 3);
    EXPECT_EQ(form->activeControl(), form->edit2);
    other->free();

    // A message box shown by a handler changes nothing either.
    form->B_Ok->OnClick = [](QObject *) { ui::messageBox(QStringLiteral("Oi"), QStringLiteral("x"), ui::MessageIcon::None); };
    driver.click(QStringLiteral("B_Ok"));
    EXPECT_EQ(log.events.size(), 3);
    form->free();
}

TEST_F(FormTest, ClearingTheActiveControlRunsItsExitAndAFailureGoesOn)
{
    auto *form = ui::create<TestForm>();
    FocusLog log;
    log.watch(form->edit1, QStringLiteral("edit1"));
    uitest::FormDriver driver(form);
    driver.showModeless();
    form->setActiveControl(nullptr);
    EXPECT_EQ(form->activeControl(), nullptr);
    EXPECT_EQ(log.events, (QStringList {QStringLiteral("enter edit1"), QStringLiteral("exit edit1")}));

    form->setActiveControl(form->edit1);
    form->edit1->OnExit = [](QObject *) { throw core::ConversionError(QStringLiteral("'x' is not a valid floating point value")); };
    EXPECT_THROW(form->setActiveControl(nullptr), core::ConversionError);
    EXPECT_EQ(form->activeControl(), form->edit1);
    form->free();
}

TEST_F(FormTest, KeyDownGivesVirtualKeyAndShiftState)
{
    struct Case
    {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        quint16 vk;
    };
    const Case cases[] = {
        {Qt::Key_F3, Qt::NoModifier, 114},
        {Qt::Key_F3, Qt::ShiftModifier, 114},
        {Qt::Key_F3, Qt::ControlModifier, 114},
        {Qt::Key_Return, Qt::NoModifier, 13},
        {Qt::Key_PageDown, Qt::NoModifier, 34},
        {Qt::Key_End, Qt::ControlModifier, 35},
        {Qt::Key_A, Qt::NoModifier, 'A'},
        {Qt::Key_5, Qt::NoModifier, '5'},
    };
    auto *form = ui::create<TestForm>();
    uitest::FormDriver driver(form);
    driver.showModeless();
    for (const Case &c : cases) {
        quint16 seen = 0;
        ui::ShiftState shift;
        form->edit1->OnKeyDown = [&](QObject *sender, quint16 &key, ui::ShiftState s) {
            EXPECT_EQ(sender, form->edit1);
            seen = key;
            shift = s;
        };
        driver.press(c.key, c.modifiers);
        EXPECT_EQ(seen, c.vk);
        EXPECT_EQ(shift, ui::ShiftState(c.modifiers));
    }
    form->free();
}

TEST_F(FormTest, KeyPressMayChangeOrDiscardTheCharacter)
{
    auto *form = ui::create<TestForm>();
    form->edit1->OnKeyPress = [](QObject *, QChar &key) {
        if (key == QLatin1Char('a'))
            key = QChar(0);
        else if (key == QLatin1Char('1'))
            key = QLatin1Char('9');
        else if (key == QChar(22))
            key = QChar(0); // paste
    };
    uitest::clipboard().setText(QStringLiteral("colado"));
    uitest::FormDriver driver(form);
    driver.showModeless();
    driver.type(QStringLiteral("1a2a3"));
    driver.press(Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(form->edit1->text(), QStringLiteral("923"));
    form->free();
}

TEST_F(FormTest, KeyPreviewSeesKeysFirstAndCanConsumeThem)
{
    auto *form = ui::create<TestForm>();
    QStringList order;
    form->setKeyPreview(true);
    form->OnKeyDown = [&](QObject *, quint16 &key, ui::ShiftState) {
        order << QStringLiteral("form down");
        if (key == ui::VK_F5)
            key = 0;
    };
    form->OnKeyPress = [&](QObject *, QChar &) { order << QStringLiteral("form press"); };
    form->edit1->OnKeyDown = [&](QObject *, quint16 &, ui::ShiftState) { order << QStringLiteral("edit down"); };
    form->edit1->OnKeyPress = [&](QObject *, QChar &) { order << QStringLiteral("edit press"); };
    uitest::FormDriver driver(form);
    driver.showModeless();
    driver.type(QStringLiteral("x"));
    EXPECT_EQ(order, (QStringList {QStringLiteral("form down"), QStringLiteral("edit down"),
                                   QStringLiteral("form press"), QStringLiteral("edit press")}));
    order.clear();
    driver.press(Qt::Key_F5);
    EXPECT_EQ(order, QStringList {QStringLiteral("form down")});
    form->free();
}

TEST_F(FormTest, FailingKeyHandlerIsReportedAndTheKeyDropped)
{
    auto *form = ui::create<TestForm>();
    form->edit1->OnKeyPress = [](QObject *, QChar &) { throw core::Exception(QStringLiteral("tecla")); };
    uitest::FormDriver driver(form);
    driver.showModeless();
    driver.type(QStringLiteral("7"));
    EXPECT_EQ(form->edit1->text(), QString());
    EXPECT_EQ(uitest::exceptions(), QStringList {QStringLiteral("tecla")});
    form->free();
}

} // namespace
