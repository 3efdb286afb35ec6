// Scripted user actions on plain Qt windows: keys, clicks, check boxes,
// scripts for modal dialogs, and the safety net for windows nobody scripted.

#include "ui/useractions.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QEventLoop>
#include <QFile>
#include <QIntValidator>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QVBoxLayout>

#include <functional>
#include <memory>

namespace {

QApplication &application()
{
    static int argc = 1;
    static char name[] = "useractions_test";
    static char *argv[] = {name, nullptr};
    static QApplication *app = qobject_cast<QApplication *>(QCoreApplication::instance());
    if (!app)
        app = new QApplication(argc, argv);
    return *app;
}

// Records the keys that reach it.
class KeyRecorder : public QLineEdit
{
public:
    using QLineEdit::QLineEdit;
    std::vector<std::pair<int, Qt::KeyboardModifiers>> keys;

protected:
    void keyPressEvent(QKeyEvent *event) override
    {
        keys.emplace_back(event->key(), event->modifiers());
        QLineEdit::keyPressEvent(event);
    }
};

// A small form: a digits-only box, a key recorder, a check box and buttons.
class PlainForm : public QWidget
{
public:
    PlainForm()
    {
        setObjectName(QStringLiteral("F_Teste"));
        auto *layout = new QVBoxLayout(this);
        numero = new QLineEdit(this);
        numero->setObjectName(QStringLiteral("edtNumero"));
        numero->setValidator(new QIntValidator(0, 999999, numero));
        teclas = new KeyRecorder(this);
        teclas->setObjectName(QStringLiteral("edtTeclas"));
        detalhes = new QCheckBox(QStringLiteral("Exibir detalhes"), this);
        detalhes->setObjectName(QStringLiteral("cbDetalhes"));
        ok = new QPushButton(QStringLiteral("&Ok"), this);
        ok->setObjectName(QStringLiteral("B_Ok"));
        desligado = new QPushButton(QStringLiteral("Desligado"), this);
        desligado->setObjectName(QStringLiteral("B_Desligado"));
        desligado->setEnabled(false);
        for (QWidget *w : {static_cast<QWidget *>(numero), static_cast<QWidget *>(teclas),
                           static_cast<QWidget *>(detalhes), static_cast<QWidget *>(ok),
                           static_cast<QWidget *>(desligado)})
            layout->addWidget(w);
        QObject::connect(ok, &QPushButton::clicked, this, [this] { ++clicks; });
        numero->setFocus();
    }

    QLineEdit *numero;
    KeyRecorder *teclas;
    QCheckBox *detalhes;
    QPushButton *ok;
    QPushButton *desligado;
    int clicks = 0;
};

class UserActionsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        application();
        form = std::make_unique<PlainForm>();
        form->show();
        QCoreApplication::processEvents();
    }

    std::unique_ptr<PlainForm> form;
};

TEST_F(UserActionsTest, TypedCharactersReachTheFocusedBoxAsKeys)
{
    ui::UserActions actions(form.get());
    actions.type(QStringLiteral("12a3"));
    EXPECT_EQ(form->numero->text(), QStringLiteral("123")); // the validator saw each key

    actions.focus(QStringLiteral("edtTeclas"));
    actions.type(QStringLiteral("aB1"));
    EXPECT_EQ(form->teclas->text(), QStringLiteral("aB1"));
    ASSERT_EQ(form->teclas->keys.size(), 3u);
    EXPECT_EQ(form->teclas->keys[0].first, Qt::Key_A);
    EXPECT_EQ(form->teclas->keys[1].first, Qt::Key_B);
    EXPECT_EQ(form->teclas->keys[1].second, Qt::ShiftModifier);
    EXPECT_EQ(form->teclas->keys[2].first, Qt::Key_1);
}

TEST_F(UserActionsTest, KeysArriveWithTheirModifiers)
{
    struct Case
    {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
    };
    const Case cases[] = {
        {Qt::Key_F3, Qt::NoModifier},
        {Qt::Key_F3, Qt::ShiftModifier},
        {Qt::Key_F3, Qt::ControlModifier},
        {Qt::Key_Escape, Qt::NoModifier},
        {Qt::Key_A, Qt::ControlModifier | Qt::AltModifier},
    };
    ui::UserActions actions(form.get());
    actions.focus(QStringLiteral("edtTeclas"));
    for (const Case &c : cases) {
        form->teclas->keys.clear();
        actions.press(c.key, c.modifiers);
        ASSERT_EQ(form->teclas->keys.size(), 1u);
        EXPECT_EQ(form->teclas->keys[0].first, c.key);
        EXPECT_EQ(form->teclas->keys[0].second, c.modifiers);
    }
}

TEST_F(UserActionsTest, CtrlAAndBackspaceEditLikeAKeyboard)
{
    ui::UserActions actions(form.get());
    actions.type(QStringLiteral("456"));
    actions.press(Qt::Key_Backspace);
    EXPECT_EQ(form->numero->text(), QStringLiteral("45"));
    actions.press(Qt::Key_A, Qt::ControlModifier);
    actions.type(QStringLiteral("7"));
    EXPECT_EQ(form->numero->text(), QStringLiteral("7"));
}

TEST_F(UserActionsTest, ClicksAndTicksWorkOnlyOnComponentsAUserCouldUse)
{
    ui::UserActions actions(form.get());
    actions.click(QStringLiteral("B_Ok"));
    EXPECT_EQ(form->clicks, 1);
    EXPECT_EQ(actions.focused(), form->ok); // a click takes the focus like a mouse

    int toggles = 0;
    QObject::connect(form->detalhes, &QCheckBox::toggled, form.get(), [&] { ++toggles; });
    actions.setChecked(QStringLiteral("cbDetalhes"), true);
    actions.setChecked(QStringLiteral("cbDetalhes"), true); // already ticked: no click
    EXPECT_TRUE(form->detalhes->isChecked());
    EXPECT_EQ(toggles, 1);
    actions.setChecked(QStringLiteral("cbDetalhes"), false);
    EXPECT_FALSE(form->detalhes->isChecked());

    EXPECT_THROW(actions.click(QStringLiteral("B_Desligado")), ui::UserActionError);
    EXPECT_THROW(actions.click(QStringLiteral("B_Nenhum")), ui::UserActionError);
    EXPECT_THROW(actions.setChecked(QStringLiteral("B_Ok"), true), ui::UserActionError);
    form->ok->hide();
    EXPECT_THROW(actions.click(QStringLiteral("B_Ok")), ui::UserActionError);
    EXPECT_EQ(form->clicks, 1);
}

// --- scripts ------------------------------------------------------------------------

QDialog *makeDialog(QWidget *parent, const QString &name)
{
    auto *dialog = new QDialog(parent);
    dialog->setObjectName(name);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    auto *layout = new QVBoxLayout(dialog);
    auto *edit = new QLineEdit(dialog);
    edit->setObjectName(QStringLiteral("edtValor"));
    auto *ok = new QPushButton(QStringLiteral("OK"), dialog);
    ok->setObjectName(QStringLiteral("B_Ok"));
    layout->addWidget(edit);
    layout->addWidget(ok);
    QObject::connect(ok, &QPushButton::clicked, dialog, &QDialog::accept);
    return dialog;
}

class UserScriptTest : public UserActionsTest
{
protected:
    void SetUp() override
    {
        UserActionsTest::SetUp();
        script = std::make_unique<ui::UserScript>();
        script->onProblem([this](const ui::UserScript::Problem &problem) { reported << problem.describe(); });
    }

    // The button of the form opens a modal dialog of that name; returns
    // what exec() gave and the value typed.
    void openDialogOnOk(const QString &name)
    {
        QObject::connect(form->ok, &QPushButton::clicked, form.get(), [this, name] {
            QPointer<QDialog> dialog = makeDialog(form.get(), name);
            auto *edit = dialog->findChild<QLineEdit *>(QStringLiteral("edtValor"));
            QObject::connect(edit, &QLineEdit::textChanged, form.get(), [this](const QString &t) { typed = t; });
            results << dialog->exec();
        });
    }

    std::unique_ptr<ui::UserScript> script;
    QStringList reported;
    QList<int> results;
    QString typed;
};

TEST_F(UserScriptTest, StepsOfAModalDialogRunInsideItsLoopWhileTheWindowStepsWait)
{
    openDialogOnOk(QStringLiteral("dlgValor"));
    QStringList order;
    script->when(QStringLiteral("F_Teste"), [&](ui::UserActions &actions) {
        order << QStringLiteral("form");
        actions.click(QStringLiteral("B_Ok"));
        order << QStringLiteral("form after dialog");
        actions.close();
    });
    script->when(QStringLiteral("dlgValor"), [&](ui::UserActions &dialog) {
        order << QStringLiteral("dialog");
        EXPECT_EQ(QApplication::activeModalWidget(), dialog.window());
        dialog.type(QStringLiteral("42"));
        dialog.click(QStringLiteral("B_Ok"));
    });
    form->hide();
    form->show(); // the script starts with the window showing
    while (form->isVisible())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);

    EXPECT_EQ(order, (QStringList {QStringLiteral("form"), QStringLiteral("dialog"), QStringLiteral("form after dialog")}));
    EXPECT_EQ(results, QList<int> {QDialog::Accepted});
    EXPECT_EQ(typed, QStringLiteral("42"));
    EXPECT_EQ(script->shownCount(QStringLiteral("dlgValor")), 1);
    EXPECT_EQ(script->pending(), 0);
    EXPECT_TRUE(reported.isEmpty()) << reported.join(u'\n').toStdString();
}

TEST_F(UserScriptTest, UnscriptedOrUnfinishedOrFailingWindowsAreReportedAndClosed)
{
    struct Case
    {
        const char *title;
        std::function<void(ui::UserScript &)> prepare;
        const char *problem;
    };
    const Case cases[] = {
        {"shown without a script", [](ui::UserScript &) {}, "abriu sem roteiro"},
        {"left open by its script",
         [](ui::UserScript &s) {
             s.when(QStringLiteral("dlgValor"), [](ui::UserActions &d) { d.type(QStringLiteral("1")); });
         },
         "continuou aberta"},
        {"failing step",
         [](ui::UserScript &s) {
             s.when(QStringLiteral("dlgValor"), [](ui::UserActions &d) { d.click(QStringLiteral("B_Nada")); });
         },
         "não tem o componente B_Nada"},
    };
    openDialogOnOk(QStringLiteral("dlgValor"));
    ui::UserActions actions(form.get());
    for (const Case &c : cases) {
        SCOPED_TRACE(c.title);
        reported.clear();
        results.clear();
        c.prepare(*script);
        actions.click(QStringLiteral("B_Ok")); // returns: the dialog did not hang
        EXPECT_EQ(results, QList<int> {QDialog::Rejected});
        ASSERT_EQ(reported.size(), 1);
        EXPECT_TRUE(reported.first().contains(QString::fromUtf8(c.problem))) << reported.first().toStdString();
        EXPECT_TRUE(reported.first().contains(QStringLiteral("dlgValor")));
    }
    EXPECT_EQ(script->problems().size(), 3u);
}

TEST_F(UserScriptTest, AnUnscriptedWindowReportsEveryTextItShows)
{
    struct Case
    {
        const char *kind;
        std::function<QWidget *(QWidget *, const QString &)> make;
        bool reported;
    };
    const Case cases[] = {
        {"label", [](QWidget *p, const QString &t) { return new QLabel(t, p); }, true},
        {"line edit", [](QWidget *p, const QString &t) { return new QLineEdit(t, p); }, true},
        {"read-only line edit",
         [](QWidget *p, const QString &t) {
             auto *w = new QLineEdit(t, p);
             w->setReadOnly(true);
             return w;
         },
         true},
        {"text edit", [](QWidget *p, const QString &t) { return new QTextEdit(t, p); }, true},
        {"read-only plain text edit (a memo)",
         [](QWidget *p, const QString &t) {
             auto *w = new QPlainTextEdit(t, p);
             w->setReadOnly(true);
             return w;
         },
         true},
        {"plain text edit", [](QWidget *p, const QString &t) { return new QPlainTextEdit(t, p); }, true},
        {"password box",
         [](QWidget *p, const QString &t) {
             auto *w = new QLineEdit(t, p);
             w->setEchoMode(QLineEdit::Password);
             return w;
         },
         false},
    };
    QObject::connect(form->ok, &QPushButton::clicked, form.get(), [&] {
        QDialog dialog(form.get());
        dialog.setObjectName(QStringLiteral("F_Erro"));
        auto *layout = new QVBoxLayout(&dialog);
        int n = 0;
        for (const Case &c : cases)
            layout->addWidget(c.make(&dialog, QStringLiteral("Texto %1 de %2").arg(++n).arg(QString::fromUtf8(c.kind))));
        results << dialog.exec();
    });
    ui::UserActions(form.get()).click(QStringLiteral("B_Ok"));
    ASSERT_EQ(reported.size(), 1);
    EXPECT_TRUE(reported.first().contains(QStringLiteral("F_Erro abriu sem roteiro")));
    int n = 0;
    for (const Case &c : cases) {
        const QString text = QStringLiteral("Texto %1 de %2").arg(++n).arg(QString::fromUtf8(c.kind));
        EXPECT_EQ(reported.first().contains(text), c.reported) << c.kind << "\n"
                                                               << reported.first().toStdString();
    }
}

TEST_F(UserScriptTest, AWindowThatHidesOnlyWhenItsOwnLoopReturnsIsNotReported)
{
    // Like a modal form: the close button ends the loop, the caller hides.
    QWidget modal;
    modal.setObjectName(QStringLiteral("F_Laco"));
    auto *sair = new QPushButton(QStringLiteral("&Sair"), &modal);
    sair->setObjectName(QStringLiteral("B_Sair"));
    QEventLoop loop;
    QObject::connect(sair, &QPushButton::clicked, &loop, &QEventLoop::quit);
    script->when(QStringLiteral("F_Laco"), [](ui::UserActions &form) { form.click(QStringLiteral("B_Sair")); });
    modal.setWindowModality(Qt::ApplicationModal);
    modal.show();
    loop.exec();
    modal.hide();
    QCoreApplication::processEvents();
    EXPECT_TRUE(reported.isEmpty()) << reported.join(u'\n').toStdString();

    // The same window left open by its steps is closed and reported.
    script->when(QStringLiteral("F_Laco"), [](ui::UserActions &) {});
    bool closed = false;
    class CloseWatch : public QObject
    {
    public:
        explicit CloseWatch(bool &closed, QEventLoop &loop)
            : m_closed(closed)
            , m_loop(loop)
        {
        }
        bool eventFilter(QObject *, QEvent *event) override
        {
            if (event->type() == QEvent::Close) {
                m_closed = true;
                m_loop.quit();
            }
            return false;
        }
        bool &m_closed;
        QEventLoop &m_loop;
    } watch(closed, loop);
    modal.installEventFilter(&watch);
    modal.show();
    loop.exec();
    EXPECT_TRUE(closed);
    ASSERT_EQ(reported.size(), 1);
    EXPECT_TRUE(reported.first().contains(QStringLiteral("F_Laco continuou aberta"))) << reported.first().toStdString();
}

TEST_F(UserScriptTest, AMessageBoxThatRefusesTheCloseBoxIsStillClosedAndItsTextReported)
{
    QObject::connect(form->ok, &QPushButton::clicked, form.get(), [this] {
        QMessageBox box(QMessageBox::Warning, QStringLiteral(".:: Advertência ::."),
                        QStringLiteral("Informe o valor para poder continuar!"), QMessageBox::NoButton, form.get());
        box.addButton(QStringLiteral("Gravar"), QMessageBox::AcceptRole);
        box.addButton(QStringLiteral("Repetir"), QMessageBox::ActionRole);
        results << box.exec();
    });
    ui::UserActions(form.get()).click(QStringLiteral("B_Ok"));
    ASSERT_EQ(results.size(), 1);
    ASSERT_EQ(reported.size(), 1);
    EXPECT_TRUE(reported.first().contains(QStringLiteral("QMessageBox abriu sem roteiro")));
    EXPECT_TRUE(reported.first().contains(QStringLiteral("Informe o valor para poder continuar!")));
}

TEST_F(UserScriptTest, ScriptsNamingTheWindowComeBeforeScriptsNamingItsClassAndAllowedWindowsStay)
{
    openDialogOnOk(QStringLiteral("dlgValor"));
    QStringList used;
    script->when(QStringLiteral("QDialog"), [&](ui::UserActions &d) {
        used << QStringLiteral("classe");
        d.close();
    });
    script->when(QStringLiteral("dlgValor"), [&](ui::UserActions &d) {
        used << QStringLiteral("nome");
        d.click(QStringLiteral("B_Ok"));
    });
    ui::UserActions actions(form.get());
    actions.click(QStringLiteral("B_Ok"));
    actions.click(QStringLiteral("B_Ok"));
    EXPECT_EQ(used, (QStringList {QStringLiteral("nome"), QStringLiteral("classe")}));
    EXPECT_EQ(results, (QList<int> {QDialog::Accepted, QDialog::Rejected}));
    EXPECT_EQ(script->shownCount(QStringLiteral("QDialog")), 2);

    script->allow(QStringLiteral("F_Livre"));
    QWidget livre;
    livre.setObjectName(QStringLiteral("F_Livre"));
    livre.show();
    QCoreApplication::processEvents();
    EXPECT_TRUE(livre.isVisible());
    EXPECT_TRUE(reported.isEmpty()) << reported.join(u'\n').toStdString();
}

TEST_F(UserScriptTest, ThePrintDialogIsAnsweredByPrintingToAPdfFile)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.filePath(QStringLiteral("saída.pdf"));
    QObject::connect(form->ok, &QPushButton::clicked, form.get(), [&] {
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFileName(dir.filePath(QStringLiteral("padrão.pdf")));
        QPrintDialog dialog(&printer, form.get());
        dialog.setOptions(QAbstractPrintDialog::PrintToFile | QAbstractPrintDialog::PrintPageRange);
        results << dialog.exec();
        if (results.last() != QDialog::Accepted)
            return;
        EXPECT_EQ(printer.outputFormat(), QPrinter::PdfFormat);
        EXPECT_EQ(printer.outputFileName(), file);
        QPainter painter(&printer);
        painter.drawText(QPointF(200, 400), QStringLiteral("Sumário de Inventário"));
    });
    QString chosen;
    script->when(QStringLiteral("QPrintDialog"), [&](ui::UserActions &dialog) {
        dialog.printToPdf(file);
        chosen = dialog.window()->findChild<QComboBox *>(QStringLiteral("printers"))->currentText();
    });
    ui::UserActions(form.get()).click(QStringLiteral("B_Ok"));
    EXPECT_EQ(results, QList<int> {QDialog::Accepted});
    // The file printer is chosen by its name in the program's language.
    EXPECT_EQ(chosen, QPrintDialog::tr("Print to File (PDF)"));
    EXPECT_TRUE(reported.isEmpty()) << reported.join(u'\n').toStdString();
    ASSERT_TRUE(QFile::exists(file));

    QProcess text;
    text.start(QStringLiteral("pdftotext"), {file, QStringLiteral("-")});
    ASSERT_TRUE(text.waitForFinished(30000));
    EXPECT_TRUE(QString::fromUtf8(text.readAllStandardOutput()).contains(QStringLiteral("Sumário de Inventário")));

    // A window that is not a print dialog cannot be answered as one.
    EXPECT_THROW(ui::UserActions(form.get()).printToPdf(file), ui::UserActionError);
}

} // namespace
