/*
 * Implements the application object that owns forms, receives failures and hands out the desktop
 * services. An exception caught by a guard or by GuardedApplication::notify() passes through
 * handleGuardedException() to handleException(), which ends in OnException or in a message box
 * from messages(). The free functions find the object through one module-wide pointer and have a
 * fallback while none exists. Services are built on first use unless another was set before.
 */
#include "ui/application.h"

#include "core/errors.h"
#include "core/exceptionhandler.h"
#include "core/programlocale.h"
#include "ui/keyrouter_p.h"
#include "ui/services.h"
#include "ui/services_p.h"

#include <QCursor>
#include <QGuiApplication>

namespace ui {

namespace {

// Set by the constructor, so the object created last is the current one.
Application *s_instance = nullptr;

} // namespace

bool installQtTranslations()
{
    return core::installQtTranslations();
}

Application::Application(QObject *parent)
    : QObject(parent)
    , m_keyRouter(std::make_unique<KeyRouter>())
{
    Q_ASSERT_X(qApp, "ui::Application", "needs a QApplication");
    s_instance = this;
    m_title = QCoreApplication::applicationName();
    qApp->installEventFilter(m_keyRouter.get());
    installQtTranslations();
    // The handler captures this, so the destructor has to put the previous one back. Errors from
    // core arrive without a sender.
    m_previousCoreHandler = core::setExceptionHandler(
        [this](std::exception_ptr error) { handleException(nullptr, error); });
}

Application::~Application()
{
    // The last created form goes first.
    while (!m_forms.isEmpty()) {
        // Taken off the list before it is freed, and the list is checked anew each round, so forms
        // adopted meanwhile are freed too. The pointer is null for a form already deleted
        // elsewhere.
        QPointer<Form> form = m_forms.takeLast();
        if (form)
            form->free();
    }
    // Only after the forms are gone, so that core errors raised while they are freed still reach
    // this object.
    core::setExceptionHandler(std::move(m_previousCoreHandler));
    if (qApp)
        qApp->removeEventFilter(m_keyRouter.get());
    if (s_instance == this)
        s_instance = nullptr;
}

Application *Application::instance()
{
    return s_instance;
}

QString Application::title() const
{
    return m_title;
}

void Application::setTitle(const QString &title)
{
    m_title = title;
}

// Rethrows the error to sort it by type. m_inHandler is set while OnException runs: a further
// failure arriving then, say from events processed inside the handler, goes straight to the
// message box instead of entering OnException again.
void Application::handleException(QObject *sender, std::exception_ptr error) noexcept
{
    if (!error)
        return;
    try {
        std::rethrow_exception(error);
    } catch (const core::SilentAbort &) {
        return;
    } catch (const std::exception &e) {
        if (!OnException || m_inHandler) {
            try {
                showException(e);
            } catch (...) {
            }
            return;
        }
        m_inHandler = true;
        std::exception_ptr failed;
        try {
            OnException(sender, e);
        } catch (...) {
            // Kept until m_inHandler is reset, then displayed below.
            failed = std::current_exception();
        }
        m_inHandler = false;
        if (failed) {
            try {
                std::rethrow_exception(failed);
            } catch (const core::SilentAbort &) {
            } catch (const std::exception &again) {
                try {
                    showException(again);
                } catch (...) {
                }
            } catch (...) {
            }
        }
    } catch (...) {
        // Something not derived from std::exception is wrapped so that OnException and the display
        // get an object they can read.
        handleException(sender, std::make_exception_ptr(core::Exception(QStringLiteral("Exceção desconhecida"))));
    }
}

void Application::showException(const std::exception &e)
{
    QString text = exceptionMessage(e);
    // Only a last character that sorts after the period gets one: "Falhou" becomes "Falhou.",
    // while "Falhou!" stays as it is.
    if (!text.isEmpty() && text.back() > QLatin1Char('.'))
        text += QLatin1Char('.');
    messages().show(MessageRequest {m_title, text, MessageIcon::Error, mbOK});
}

// User input is included, so event handlers may run, and change the caller's objects, before this
// returns.
void Application::processMessages()
{
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

void Application::adoptForm(Form *form)
{
    // Adopting a form again keeps its first place, and with it the order of freeing.
    if (form && !m_forms.contains(form))
        m_forms.append(form);
}

// Forms deleted elsewhere leave null entries in m_forms, which are skipped here.
QList<Form *> Application::forms() const
{
    QList<Form *> result;
    for (const QPointer<Form> &form : m_forms) {
        if (form)
            result.append(form);
    }
    return result;
}

void Application::releaseForm(Form *form)
{
    if (form)
        form->release();
}

void Application::notifyFormShown(Form *form)
{
    Q_EMIT formShown(form);
}

// Setting a new service destroys the current one, so a reference from here must not be kept across
// setMessageService(). After a nullptr the next call builds the desktop default; the other
// services work alike.
MessageService &Application::messages()
{
    if (!m_messages)
        m_messages = std::make_unique<DesktopMessages>();
    return *m_messages;
}

void Application::setMessageService(std::unique_ptr<MessageService> service)
{
    m_messages = std::move(service);
}

ClipboardService &Application::clipboard()
{
    if (!m_clipboard)
        m_clipboard = std::make_unique<DesktopClipboard>();
    return *m_clipboard;
}

void Application::setClipboardService(std::unique_ptr<ClipboardService> service)
{
    m_clipboard = std::move(service);
}

BeepService &Application::beeper()
{
    if (!m_beep)
        m_beep = std::make_unique<DesktopBeep>();
    return *m_beep;
}

void Application::setBeepService(std::unique_ptr<BeepService> service)
{
    m_beep = std::move(service);
}

FileDialogService &Application::fileDialogs()
{
    if (!m_fileDialogs)
        m_fileDialogs = std::make_unique<DesktopFileDialogs>();
    return *m_fileDialogs;
}

void Application::setFileDialogService(std::unique_ptr<FileDialogService> service)
{
    m_fileDialogs = std::move(service);
}

PrinterDialogService &Application::printerDialogs()
{
    if (!m_printerDialogs)
        m_printerDialogs = std::make_unique<DesktopPrinterDialogs>();
    return *m_printerDialogs;
}

void Application::setPrinterDialogService(std::unique_ptr<PrinterDialogService> service)
{
    m_printerDialogs = std::move(service);
}

void handleGuardedException(QObject *sender, std::exception_ptr error) noexcept
{
    if (Application *app = Application::instance())
        app->handleException(sender, error);
    else
        core::handleException(error);
}

// Without an application object nothing takes the form over, and its ownership stays as it was.
void adoptByApplication(Form *form)
{
    if (Application *app = Application::instance())
        app->adoptForm(form);
}

QString exceptionMessage(const std::exception &e)
{
    if (const auto *own = dynamic_cast<const core::Exception *>(&e))
        return own->message();
    return QString::fromUtf8(e.what());
}

// Qt stacks override cursors, so these objects may nest, each undoing its own.
WaitCursor::WaitCursor()
{
    QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
}

WaitCursor::~WaitCursor()
{
    QGuiApplication::restoreOverrideCursor();
}

// Looks at the topmost override cursor only; there is none when the stack is empty.
bool isWaitCursor()
{
    const QCursor *cursor = QGuiApplication::overrideCursor();
    return cursor && cursor->shape() == Qt::WaitCursor;
}

GuardedApplication::GuardedApplication(int &argc, char **argv)
    : QApplication(argc, argv)
{
}

bool GuardedApplication::notify(QObject *receiver, QEvent *event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        handleGuardedException(receiver, std::current_exception());
        // Tells Qt that the event was not handled.
        return false;
    }
}

} // namespace ui
