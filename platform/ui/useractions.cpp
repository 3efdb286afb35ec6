#include "ui/useractions.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMetaObject>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPrintDialog>
#include <QTextEdit>

namespace ui {

QString keyText(Qt::Key key, Qt::KeyboardModifiers modifiers)
{
    if (modifiers & Qt::AltModifier)
        return QString();
    if (modifiers & Qt::ControlModifier) {
        if (key >= Qt::Key_A && key <= Qt::Key_Z)
            return QString(QChar(char16_t(key - Qt::Key_A + 1)));
        return QString();
    }
    switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return QStringLiteral("\r");
    case Qt::Key_Escape:
        return QString(QChar(27));
    case Qt::Key_Backspace:
        return QString(QChar(8));
    case Qt::Key_Tab:
        return QStringLiteral("\t");
    case Qt::Key_Space:
        return QStringLiteral(" ");
    default:
        break;
    }
    if (key >= Qt::Key_A && key <= Qt::Key_Z) {
        const char16_t letter = char16_t(key - Qt::Key_A) + ((modifiers & Qt::ShiftModifier) ? u'A' : u'a');
        return QString(QChar(letter));
    }
    if (key >= 0x20 && key < 0x7f)
        return QString(QChar(char16_t(key)));
    return QString();
}

Qt::Key keyOf(QChar ch, Qt::KeyboardModifiers &modifiers)
{
    modifiers = Qt::NoModifier;
    const char16_t c = ch.unicode();
    if (c >= u'a' && c <= u'z')
        return Qt::Key(Qt::Key_A + (c - u'a'));
    if (c >= u'A' && c <= u'Z') {
        modifiers = Qt::ShiftModifier;
        return Qt::Key(Qt::Key_A + (c - u'A'));
    }
    if (c == u'\r' || c == u'\n')
        return Qt::Key_Return;
    if (c == u'\t')
        return Qt::Key_Tab;
    if (c == 8)
        return Qt::Key_Backspace;
    if (c >= 0x20 && c < 0x7f)
        return Qt::Key(c);
    return Qt::Key_unknown;
}

void sendKey(QWidget *target, Qt::Key key, Qt::KeyboardModifiers modifiers, const QString &text)
{
    QPointer<QWidget> receiver(target);
    QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
    QApplication::sendEvent(receiver, &press);
    if (!receiver)
        return;
    QKeyEvent release(QEvent::KeyRelease, key, modifiers, text);
    QApplication::sendEvent(receiver, &release);
}

void sendMouse(QWidget *widget, QEvent::Type type, const QPoint &pos)
{
    const QPointF local(pos);
    const QPointF global(widget->mapToGlobal(pos));
    QMouseEvent event(type, local, local, global, Qt::LeftButton,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

void sendClick(QWidget *widget, const QPoint &pos)
{
    QPointer<QWidget> receiver(widget);
    sendMouse(receiver, QEvent::MouseButtonPress, pos);
    if (receiver)
        sendMouse(receiver, QEvent::MouseButtonRelease, pos);
}

namespace {

// Windows a user deals with: not popups, tool tips or never-shown frames.
bool isScriptableWindow(const QWidget *widget)
{
    if (!widget->isWindow() || widget->testAttribute(Qt::WA_DontShowOnScreen))
        return false;
    switch (widget->windowType()) {
    case Qt::Window:
    case Qt::Dialog:
    case Qt::Sheet:
    case Qt::Drawer:
    case Qt::Tool:
        return true;
    default:
        return false;
    }
}

QString windowName(const QWidget *window)
{
    if (!window)
        return QStringLiteral("(janela destruída)");
    return window->objectName().isEmpty() ? QString::fromLatin1(window->metaObject()->className())
                                          : window->objectName();
}

} // namespace

bool windowMatches(const QWidget *window, const QString &name)
{
    if (!window || name.isEmpty())
        return false;
    if (window->objectName() == name)
        return true;
    const QByteArray className = name.toLatin1();
    for (const QMetaObject *meta = window->metaObject(); meta; meta = meta->superClass()) {
        if (className == meta->className())
            return true;
    }
    return false;
}

// --- UserActions ----------------------------------------------------------------------

UserActions::UserActions(QWidget *window)
    : m_window(window)
{
    if (!window)
        throw UserActionError(QStringLiteral("Nenhuma janela para as ações do usuário."));
}

QString UserActions::name() const
{
    return windowName(m_window);
}

bool UserActions::isOpen() const
{
    return m_window && m_window->isVisible();
}

QWidget *UserActions::find(const QString &name) const
{
    if (!m_window)
        return nullptr;
    if (m_window->objectName() == name)
        return m_window;
    return m_window->findChild<QWidget *>(name);
}

QWidget *UserActions::widget(const QString &name) const
{
    if (!m_window)
        throw UserActionError(QStringLiteral("A janela já foi fechada (procurando %1).").arg(name));
    QWidget *w = find(name);
    if (!w)
        throw UserActionError(QStringLiteral("A janela %1 não tem o componente %2.").arg(this->name(), name));
    return w;
}

QWidget *UserActions::enabledWidget(const QString &name) const
{
    QWidget *w = widget(name);
    if (!w->isVisible())
        throw UserActionError(QStringLiteral("O componente %1 de %2 não está visível.").arg(name, this->name()));
    if (!w->isEnabled())
        throw UserActionError(QStringLiteral("O componente %1 de %2 está desabilitado.").arg(name, this->name()));
    return w;
}

void UserActions::activate()
{
    if (!isOpen())
        return;
    for (int i = 0; i < 50 && m_window && !m_window->isActiveWindow(); ++i) {
        m_window->activateWindow();
        QApplication::setActiveWindow(m_window);
        QCoreApplication::processEvents();
    }
}

QWidget *UserActions::focused() const
{
    if (!m_window)
        return nullptr;
    QWidget *focus = QApplication::focusWidget();
    if (focus && focus->window() == m_window)
        return focus;
    return m_window->focusWidget();
}

void UserActions::focus(const QString &name)
{
    QWidget *w = enabledWidget(name);
    activate();
    w->setFocus(Qt::MouseFocusReason);
}

void UserActions::type(const QString &text)
{
    for (const QChar ch : text) {
        if (!isOpen())
            throw UserActionError(QStringLiteral("A janela %1 fechou antes do fim do texto digitado.").arg(name()));
        activate();
        QWidget *target = focused();
        Qt::KeyboardModifiers modifiers;
        const Qt::Key key = keyOf(ch, modifiers);
        sendKey(target ? target : m_window.data(), key, modifiers, QString(ch));
    }
}

void UserActions::press(Qt::Key key, Qt::KeyboardModifiers modifiers)
{
    if (!isOpen())
        throw UserActionError(QStringLiteral("A janela %1 não está aberta.").arg(name()));
    activate();
    QWidget *target = focused();
    sendKey(target ? target : m_window.data(), key, modifiers, keyText(key, modifiers));
}

void UserActions::click(const QString &name)
{
    if (!m_window)
        throw UserActionError(QStringLiteral("A janela já foi fechada (clicando em %1).").arg(name));
    if (!find(name)) {
        if (auto *action = m_window->findChild<QAction *>(name)) {
            if (!action->isEnabled())
                throw UserActionError(QStringLiteral("A ação %1 de %2 está desabilitada.").arg(name, this->name()));
            action->trigger();
            return;
        }
    }
    QPointer<QWidget> w = enabledWidget(name);
    activate();
    if (w && (w->focusPolicy() & Qt::ClickFocus))
        w->setFocus(Qt::MouseFocusReason);
    if (!w)
        return;
    sendClick(w, w->rect().center());
}

void UserActions::setChecked(const QString &name, bool checked)
{
    auto *box = qobject_cast<QAbstractButton *>(widget(name));
    if (!box || !box->isCheckable())
        throw UserActionError(QStringLiteral("O componente %1 de %2 não é uma caixa de marcação.").arg(name, this->name()));
    if (box->isChecked() == checked)
        return;
    QPointer<QAbstractButton> guard(box);
    click(name);
    if (guard && guard->isChecked() != checked)
        throw UserActionError(QStringLiteral("A caixa %1 de %2 não mudou ao ser clicada.").arg(name, this->name()));
}

void UserActions::close()
{
    if (!m_window)
        return;
    m_window->close();
}

void UserActions::printToPdf(const QString &fileName)
{
    auto *dialog = qobject_cast<QPrintDialog *>(m_window.data());
    if (!dialog)
        throw UserActionError(QStringLiteral("A janela %1 não é o diálogo de impressão.").arg(name()));
    auto *printers = dialog->findChild<QComboBox *>(QStringLiteral("printers"));
    auto *file = dialog->findChild<QLineEdit *>(QStringLiteral("filename"));
    if (!printers || !file)
        throw UserActionError(QStringLiteral("O diálogo de impressão não oferece a impressão em arquivo."));
    // The dialog lists "Print to File (PDF)" in the program's language; the
    // file printers come last, so the last entry serves when neither is found.
    int pdf = printers->findText(QPrintDialog::tr("Print to File (PDF)"));
    if (pdf < 0)
        pdf = printers->findText(QStringLiteral("Print to File (PDF)"));
    if (pdf < 0)
        pdf = printers->count() - 1;
    if (pdf < 0)
        throw UserActionError(QStringLiteral("O diálogo de impressão não lista impressoras."));
    printers->setCurrentIndex(pdf);
    if (!file->isEnabled())
        throw UserActionError(QStringLiteral("O diálogo de impressão não deixa escolher o arquivo."));
    file->setText(fileName);
    dialog->accept();
}

QStringList UserActions::texts() const
{
    QStringList result;
    if (!m_window)
        return result;
    if (!m_window->windowTitle().isEmpty())
        result << m_window->windowTitle();
    const auto widgets = m_window->findChildren<QWidget *>();
    for (QWidget *w : widgets) {
        if (!w->isVisible())
            continue;
        // Every text the window shows, read-only or not; a password box
        // shows none.
        QString text;
        if (auto *label = qobject_cast<QLabel *>(w))
            text = label->text();
        else if (auto *edit = qobject_cast<QTextEdit *>(w))
            text = edit->toPlainText();
        else if (auto *plain = qobject_cast<QPlainTextEdit *>(w))
            text = plain->toPlainText();
        else if (auto *line = qobject_cast<QLineEdit *>(w); line && line->echoMode() == QLineEdit::Normal)
            text = line->text();
        text = text.trimmed();
        if (!text.isEmpty())
            result << text;
    }
    return result;
}

// --- UserScript -----------------------------------------------------------------------

QString UserScript::Problem::describe() const
{
    QString text;
    switch (kind) {
    case Kind::ShownWithoutScript:
        text = QStringLiteral("A janela %1 abriu sem roteiro e foi fechada.").arg(window);
        break;
    case Kind::OpenAfterScript:
        text = QStringLiteral("A janela %1 continuou aberta depois do roteiro e foi fechada.").arg(window);
        break;
    case Kind::StepFailed:
        text = QStringLiteral("O roteiro da janela %1 falhou: %2").arg(window, message);
        break;
    }
    if (!texts.isEmpty())
        text += QStringLiteral("\n  ") + texts.join(QStringLiteral("\n  "));
    return text;
}

UserScript::UserScript(QObject *parent)
    : QObject(parent)
{
    if (!qobject_cast<QApplication *>(QCoreApplication::instance()))
        throw core::Exception(QStringLiteral("O roteiro de ações do usuário precisa de uma QApplication."));
    QCoreApplication::instance()->installEventFilter(this);
}

UserScript::~UserScript()
{
    if (QCoreApplication *app = QCoreApplication::instance())
        app->removeEventFilter(this);
}

void UserScript::when(const QString &window, Steps steps)
{
    for (Script &script : m_scripts) {
        if (script.window == window) {
            script.steps.push_back(std::move(steps));
            return;
        }
    }
    m_scripts.push_back(Script {window, {std::move(steps)}, 0});
}

void UserScript::allow(const QString &window)
{
    m_allowed << window;
}

void UserScript::onProblem(std::function<void(const Problem &)> handler)
{
    m_onProblem = std::move(handler);
}

int UserScript::shownCount(const QString &window) const
{
    for (const Script &script : m_scripts) {
        if (script.window == window)
            return script.shown;
    }
    return 0;
}

int UserScript::pending() const
{
    int count = 0;
    for (const Script &script : m_scripts)
        count += int(script.steps.size());
    return count;
}

bool UserScript::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Show && !event->spontaneous() && watched->isWidgetType()) {
        auto *widget = static_cast<QWidget *>(watched);
        if (isScriptableWindow(widget))
            windowShown(widget);
    }
    return QObject::eventFilter(watched, event);
}

void UserScript::windowShown(QWidget *window)
{
    // A script naming the window itself wins over one naming its class.
    Script *chosen = nullptr;
    for (Script &script : m_scripts) {
        if (!windowMatches(window, script.window))
            continue;
        ++script.shown;
        const bool byName = script.window == window->objectName();
        if (!script.steps.empty() && (!chosen || (byName && chosen->window != window->objectName())))
            chosen = &script;
    }
    Steps steps;
    if (chosen) {
        steps = std::move(chosen->steps.front());
        chosen->steps.pop_front();
    } else {
        for (const QString &allowed : std::as_const(m_allowed)) {
            if (windowMatches(window, allowed))
                return;
        }
    }
    // The steps run once the window's own loop (or the caller's) runs.
    QPointer<QWidget> target(window);
    const QString name = windowName(window);
    QMetaObject::invokeMethod(
        this, [this, target, name, steps = std::move(steps)] { run(target, name, steps); }, Qt::QueuedConnection);
}

void UserScript::run(QPointer<QWidget> window, const QString &name, Steps steps)
{
    if (!window || !window->isVisible()) {
        if (steps) {
            m_problems.push_back(Problem {Problem::Kind::StepFailed, name, QStringLiteral("a janela fechou antes do roteiro."), {}});
            if (m_onProblem)
                m_onProblem(m_problems.back());
        }
        return;
    }
    if (!steps) {
        report(Problem::Kind::ShownWithoutScript, window);
        closeWindow(window);
        return;
    }
    // Nothing thrown here may reach the event loop.
    bool failed = true;
    try {
        UserActions actions(window);
        actions.activate();
        steps(actions);
        failed = false;
    } catch (const core::Exception &e) {
        report(Problem::Kind::StepFailed, window, e.message());
    } catch (const std::exception &e) {
        report(Problem::Kind::StepFailed, window, QString::fromLocal8Bit(e.what()));
    } catch (...) {
        report(Problem::Kind::StepFailed, window, QStringLiteral("falha desconhecida."));
    }
    if (!window || !window->isVisible())
        return;
    if (failed) {
        closeWindow(window);
        return;
    }
    // A window closed by its last step may hide only when its modal loop
    // has returned: looked at again once this pass of the loop is over.
    QMetaObject::invokeMethod(
        this,
        [this, window] {
            if (window && window->isVisible()) {
                report(Problem::Kind::OpenAfterScript, window);
                closeWindow(window);
            }
        },
        Qt::QueuedConnection);
}

void UserScript::report(Problem::Kind kind, QWidget *window, const QString &message)
{
    Problem problem {kind, windowName(window), message, window ? UserActions(window).texts() : QStringList()};
    m_problems.push_back(problem);
    if (m_onProblem)
        m_onProblem(problem);
}

void UserScript::closeWindow(QWidget *window)
{
    // The close box first; a dialog that refuses it (a message box without
    // an escape button) is rejected; anything still up is hidden.
    QPointer<QWidget> target(window);
    target->close();
    if (target && target->isVisible()) {
        if (auto *dialog = qobject_cast<QDialog *>(target.data()))
            dialog->reject();
    }
    if (target && target->isVisible())
        target->hide();
}

} // namespace ui
