#pragma once

// Scripting of user actions on top-level windows with plain Qt: objectName,
// events and QApplication. Works on windows of any widget library in the
// process, including those of a module that carries its own copy of ours.
//
//   ui::UserScript script;
//   script.onProblem([](const ui::UserScript::Problem &p) { qWarning() << p.describe(); });
//   script.when("F_RSumarioInventarioFisico", [](ui::UserActions &form) {
//       form.type("12");
//       form.click("B_Imprime");   // the print dialog's steps run inside
//       form.click("B_Sair");
//   });
//   script.when("QPrintDialog", [](ui::UserActions &dialog) { dialog.printToPdf("/tmp/r.pdf"); });

#include "core/errors.h"

#include <QEvent>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <deque>
#include <functional>
#include <vector>

namespace ui {

// The events a user's keyboard and mouse send, shared by every driver of
// user actions (the host's scripts, the tests' form driver).

// The text a key press carries on a US keyboard (none with Alt; the control
// character with Ctrl and a letter).
QString keyText(Qt::Key key, Qt::KeyboardModifiers modifiers);
// The key a US keyboard sends for a character; modifiers receives Shift for
// a capital.
Qt::Key keyOf(QChar ch, Qt::KeyboardModifiers &modifiers);
// A key press and, when the receiver still exists, its release.
void sendKey(QWidget *target, Qt::Key key, Qt::KeyboardModifiers modifiers, const QString &text);
// One left-button event at a point of the widget.
void sendMouse(QWidget *widget, QEvent::Type type, const QPoint &pos);
// A left-button press and, when the widget still exists, its release.
void sendClick(QWidget *widget, const QPoint &pos);

// A scripted action that cannot be done (no such component, a component
// hidden or disabled, a window that is not the expected dialog).
class UserActionError : public core::Exception
{
public:
    using core::Exception::Exception;
};

// Acts on one top-level window as a user would. Keys go to the window's
// focused widget (the window is activated first); clicks are mouse presses
// and releases at the centre of the component. Components are found by
// objectName among the window's descendants.
class UserActions
{
public:
    explicit UserActions(QWidget *window);

    QWidget *window() const { return m_window; }
    // objectName, or the class name when the window has none.
    QString name() const;
    bool isOpen() const;

    // nullptr when the window has no such component.
    QWidget *find(const QString &name) const;
    // Throws UserActionError when missing.
    QWidget *widget(const QString &name) const;

    void activate();
    QWidget *focused() const;
    // Puts the focus in a component as a mouse click would.
    void focus(const QString &name);

    // Each character as a key press and release to the focused widget.
    void type(const QString &text);
    void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
    // Clicks a visible, enabled component in its middle (a named action is
    // triggered). Throws UserActionError when that cannot be done.
    void click(const QString &name);
    // Ticks or unticks a check box by clicking it when its state differs.
    void setChecked(const QString &name, bool checked);
    // The close box: a close event, as the window manager sends it.
    void close();

    // Answers a print dialog (QPrintDialog) as a user would: chooses the
    // printer "Print to File (PDF)", types the file name and confirms.
    void printToPdf(const QString &fileName);

    // The texts the window shows (window title, labels, line edits, text
    // and plain text boxes; never a password box's), for reports about
    // unexpected windows.
    QStringList texts() const;

private:
    QWidget *enabledWidget(const QString &name) const;

    QPointer<QWidget> m_window;
};

// Runs scripted steps for top-level windows as they show. An application-
// wide event filter watches windows showing (modal dialogs included); the
// next steps for a window run from the event loop, inside its modal loop
// when it has one. A window is named in when() by objectName or by class
// name (e.g. "QPrintDialog"). A window that shows without steps, or whose
// steps fail, is reported to onProblem() and closed, so a script never
// leaves a modal loop waiting. So is a window still open after its steps,
// once its loop has run again (a modal form hides only when its loop has
// returned): callers whose loop has ended process events once more.
class UserScript : public QObject
{
    Q_OBJECT
public:
    using Steps = std::function<void(UserActions &)>;

    struct Problem
    {
        enum class Kind { ShownWithoutScript,
                          OpenAfterScript,
                          StepFailed };
        Kind kind;
        QString window;
        QString message;   // what failed, for StepFailed
        QStringList texts; // what the window showed
        QString describe() const;
    };

    // Requires a QApplication.
    explicit UserScript(QObject *parent = nullptr);
    ~UserScript() override;

    // Queues steps for the next showing of a window of that name or class.
    void when(const QString &window, Steps steps);
    // Windows of that name or class may show without steps; left alone.
    void allow(const QString &window);
    void onProblem(std::function<void(const Problem &)> handler);

    int shownCount(const QString &window) const;
    // Steps not run yet.
    int pending() const;
    const std::vector<Problem> &problems() const { return m_problems; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Script
    {
        QString window;
        std::deque<Steps> steps;
        int shown = 0;
    };

    void windowShown(QWidget *window);
    void run(QPointer<QWidget> window, const QString &name, Steps steps);
    void report(Problem::Kind kind, QWidget *window, const QString &message = QString());
    static void closeWindow(QWidget *window);

    std::vector<Script> m_scripts;
    QStringList m_allowed;
    std::vector<Problem> m_problems;
    std::function<void(const Problem &)> m_onProblem;
};

// True when a window matches a name given in a script: its objectName or the
// name of its class or of a base class.
bool windowMatches(const QWidget *window, const QString &name);

} // namespace ui
