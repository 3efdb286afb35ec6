#pragma once

// The module's application object: owner of its forms, home of the exception
// event and of the desktop services (message boxes, clipboard, beep, file and
// printer dialogs) that tests replace with recording doubles.
//
// Exceptions never cross the Qt event loop. Every handler our controls run
// for an event goes through ui::guard(), which hands a failure to
// Application::handleException(): the silent abort (core::SilentAbort) is
// dropped, anything else goes to OnException or, when none is installed, to
// the default display (a message box with the exception's text).

#include "ui/events.h"

#include <QApplication>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <exception>
#include <functional>
#include <memory>
#include <utility>

namespace ui {

class Form;
class MessageService;
class ClipboardService;
class BeepService;
class FileDialogService;
class PrinterDialogService;

// Captions of the standard message dialogs (titles and buttons), in the
// user's language. A translator may replace them.
struct DialogTexts
{
    QString warning = QStringLiteral("Aviso");
    QString error = QStringLiteral("Erro");
    QString information = QStringLiteral("Informação");
    QString confirm = QStringLiteral("Confirmação");
    QString yes = QStringLiteral("&Sim");
    QString no = QStringLiteral("&Não");
    QString ok = QStringLiteral("OK");
    QString cancel = QStringLiteral("Cancelar");
    QString abort = QStringLiteral("&Anular");
    QString retry = QStringLiteral("&Repetir");
    QString ignore = QStringLiteral("&Ignorar");
    QString all = QStringLiteral("&Todos");
    QString noToAll = QStringLiteral("Não para t&odos");
    QString yesToAll = QStringLiteral("Sim para &todos");
    QString help = QStringLiteral("&Ajuda");
};

// Loads Qt's own translations for the program's locale into the running
// QApplication (core::installQtTranslations). Done by the application object.
bool installQtTranslations();

class Application : public QObject
{
    Q_OBJECT
public:
    // Sender is the object whose event failed (may be null); e the failure.
    using ExceptionEvent = std::function<void(QObject *sender, const std::exception &e)>;

    // Needs a QApplication. Installs itself as the process's core exception
    // handler (core::setExceptionHandler) while it lives, and filters the key
    // events of our forms (key preview, menu shortcuts, Alt accelerators).
    explicit Application(QObject *parent = nullptr);
    // Frees the forms it owns, the last created first.
    ~Application() override;

    // The application object alive in this module, or nullptr.
    static Application *instance();

    QString title() const;
    void setTitle(const QString &title);

    // The exception event. With a member: setOnException(F_Erro, &TF_Erro::Translate).
    ExceptionEvent OnException;
    template<typename T>
    void setOnException(T *object, void (T::*method)(QObject *, const std::exception &))
    {
        OnException = [object, method](QObject *sender, const std::exception &e) {
            (object->*method)(sender, e);
        };
    }

    // SilentAbort: nothing. Otherwise OnException, or showException when none
    // is installed. A failure of OnException itself goes to showException.
    // Never throws.
    void handleException(QObject *sender, std::exception_ptr error) noexcept;
    // The default display: a message box (caption title(), error icon, OK)
    // with the exception's text, a period added when it ends otherwise.
    void showException(const std::exception &e);

    // Processes the events that are waiting, then returns.
    void processMessages();

    // Creates a form owned by the application into its form variable: the
    // variable is set before the form's creation event runs.
    template<typename T>
    T *createForm(T *&reference);
    // Takes ownership of a top-level form (done by ui::create for forms
    // created without an owner).
    void adoptForm(Form *form);
    QList<Form *> forms() const;
    // Hides the form and frees it once the current event has been processed.
    void releaseForm(Form *form);

    // Services; the defaults talk to the desktop. set* takes ownership;
    // nullptr puts the default back.
    MessageService &messages();
    void setMessageService(std::unique_ptr<MessageService> service);
    ClipboardService &clipboard();
    void setClipboardService(std::unique_ptr<ClipboardService> service);
    BeepService &beeper();
    void setBeepService(std::unique_ptr<BeepService> service);
    FileDialogService &fileDialogs();
    void setFileDialogService(std::unique_ptr<FileDialogService> service);
    PrinterDialogService &printerDialogs();
    void setPrinterDialogService(std::unique_ptr<PrinterDialogService> service);

    DialogTexts &dialogTexts() { return m_dialogTexts; }

Q_SIGNALS:
    // A form became visible (modal forms: before their loop runs).
    void formShown(ui::Form *form);

private:
    class KeyRouter;
    friend class Form;
    void notifyFormShown(Form *form);

    QString m_title;
    QList<QPointer<Form>> m_forms;
    std::unique_ptr<MessageService> m_messages;
    std::unique_ptr<ClipboardService> m_clipboard;
    std::unique_ptr<BeepService> m_beep;
    std::unique_ptr<FileDialogService> m_fileDialogs;
    std::unique_ptr<PrinterDialogService> m_printerDialogs;
    std::unique_ptr<KeyRouter> m_keyRouter;
    DialogTexts m_dialogTexts;
    std::function<void(std::exception_ptr)> m_previousCoreHandler;
    bool m_inHandler = false;
};

// Runs action; a failure goes to the application's exception handling
// (core::handleException when no application object exists). Returns false
// when the action failed or was silently aborted.
template<typename Action>
bool guard(QObject *sender, Action &&action) noexcept;

// Runs a handler that may be empty, guarded.
template<typename Handler, typename... Args>
bool fire(const Handler &handler, Args &&...args) noexcept;

// The text of an exception as a user sees it (core::Exception::message(),
// else what()).
QString exceptionMessage(const std::exception &e);

// Shows the hourglass while it lives; the previous cursor comes back when it
// goes, also when the action fails.
class WaitCursor
{
public:
    WaitCursor();
    ~WaitCursor();
    WaitCursor(const WaitCursor &) = delete;
    WaitCursor &operator=(const WaitCursor &) = delete;
};
// Whether the hourglass is showing.
bool isWaitCursor();

// A QApplication whose notify() hands any exception escaping an event to the
// application object, for programs that own their QApplication. (A module
// running inside a host's QApplication relies on ui::guard alone.)
class GuardedApplication : public QApplication
{
public:
    GuardedApplication(int &argc, char **argv);
    bool notify(QObject *receiver, QEvent *event) override;
};

// ---------------------------------------------------------------------------

void handleGuardedException(QObject *sender, std::exception_ptr error) noexcept;

template<typename Action>
bool guard(QObject *sender, Action &&action) noexcept
{
    try {
        std::forward<Action>(action)();
        return true;
    } catch (...) {
        handleGuardedException(sender, std::current_exception());
        return false;
    }
}

template<typename Handler, typename... Args>
bool fire(const Handler &handler, Args &&...args) noexcept
{
    if (!handler)
        return true;
    return guard(nullptr, [&] { handler(std::forward<Args>(args)...); });
}

} // namespace ui

#include "ui/form.h"

namespace ui {

template<typename T>
T *Application::createForm(T *&reference)
{
    T *form = new T(nullptr);
    reference = form;
    adoptForm(form);
    try {
        form->afterConstruction();
    } catch (...) {
        reference = nullptr;
        form->destroyWithoutEvent();
        throw;
    }
    return form;
}

} // namespace ui
