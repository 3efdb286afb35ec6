#include "uitest.h"

#include "db/catalog.h"
#include "ui/buttons.h"
#include "ui/containers.h"
#include "ui/menu.h"

#include <gtest/gtest.h>

#include <QAbstractScrollArea>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>

namespace uitest {

// --- recorders ----------------------------------------------------------------

ui::ModalResult RecordingMessages::show(const ui::MessageRequest &request)
{
    if (onShow)
        onShow(request);
    ui::ModalResult answer;
    if (!m_answers.empty()) {
        answer = m_answers.front();
        m_answers.pop_front();
    } else if (request.buttons.testFlag(ui::mbOK)) {
        answer = ui::mrOk;
    } else if (request.buttons.testFlag(ui::mbYes)) {
        answer = ui::mrYes;
    } else {
        answer = ui::mrCancel;
    }
    m_shown.push_back({request, answer});
    return answer;
}

QStringList RecordingMessages::texts() const
{
    QStringList result;
    for (const Shown &shown : m_shown)
        result << shown.request.text;
    return result;
}

void RecordingMessages::clear()
{
    m_shown.clear();
    m_answers.clear();
    onShow = nullptr;
}

std::optional<QString> RecordingFileDialogs::saveFileName(const ui::SaveFileRequest &request)
{
    m_requests.push_back(request);
    if (m_answers.empty())
        return std::nullopt;
    const bool confirmed = m_answers.front().has_value();
    const QString name = confirmed ? *m_answers.front() : QString();
    m_answers.pop_front();
    if (!confirmed)
        return std::nullopt;
    return name;
}

void RecordingFileDialogs::clear()
{
    m_requests.clear();
    m_answers.clear();
}

bool RecordingPrinterDialogs::printDialog(ui::PrintSetupRequest &request)
{
    m_requests.push_back(request);
    if (m_answers.empty())
        return true;
    const bool answer = m_answers.front();
    m_answers.pop_front();
    return answer;
}

void RecordingPrinterDialogs::clear()
{
    m_requests.clear();
    m_answers.clear();
}

// --- application ----------------------------------------------------------------

namespace {

struct Harness
{
    ui::Application *app = nullptr;
    RecordingMessages *messages = nullptr;
    RecordingClipboard *clipboard = nullptr;
    RecordingBeep *beeps = nullptr;
    RecordingFileDialogs *fileDialogs = nullptr;
    RecordingPrinterDialogs *printerDialogs = nullptr;
    QStringList exceptions;
};

// Lives to the end of the test program; never destroyed, so that no Qt object
// outlives its application at exit.
Harness &harness()
{
    static Harness *h = [] {
        auto *created = new Harness;
        if (!qApp) {
            if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
                qputenv("QT_QPA_PLATFORM", "offscreen");
            static int argc = 1;
            static char name[] = "kevra-test";
            static char *argv[] = {name, nullptr};
            new ui::GuardedApplication(argc, argv);
        }
        QApplication::setQuitOnLastWindowClosed(false);
        created->app = new ui::Application;
        created->app->setTitle(QStringLiteral("Kevra"));
        auto messages = std::make_unique<RecordingMessages>();
        created->messages = messages.get();
        created->app->setMessageService(std::move(messages));
        auto clipboard = std::make_unique<RecordingClipboard>();
        created->clipboard = clipboard.get();
        created->app->setClipboardService(std::move(clipboard));
        auto beeps = std::make_unique<RecordingBeep>();
        created->beeps = beeps.get();
        created->app->setBeepService(std::move(beeps));
        auto files = std::make_unique<RecordingFileDialogs>();
        created->fileDialogs = files.get();
        created->app->setFileDialogService(std::move(files));
        auto printers = std::make_unique<RecordingPrinterDialogs>();
        created->printerDialogs = printers.get();
        created->app->setPrinterDialogService(std::move(printers));
        return created;
    }();
    return *h;
}

void installRecordingHandler()
{
    harness().app->OnException = [](QObject *, const std::exception &e) {
        harness().exceptions << ui::exceptionMessage(e);
    };
}

} // namespace

ui::Application &application()
{
    static const bool installed = [] {
        installRecordingHandler();
        return true;
    }();
    (void)installed;
    return *harness().app;
}

RecordingMessages &messages()
{
    application();
    return *harness().messages;
}

RecordingClipboard &clipboard()
{
    application();
    return *harness().clipboard;
}

RecordingBeep &beeps()
{
    application();
    return *harness().beeps;
}

RecordingFileDialogs &fileDialogs()
{
    application();
    return *harness().fileDialogs;
}

RecordingPrinterDialogs &printerDialogs()
{
    application();
    return *harness().printerDialogs;
}

QStringList &exceptions()
{
    application();
    return harness().exceptions;
}

void resetRecorders()
{
    application();
    messages().clear();
    clipboard().clear();
    beeps().clear();
    fileDialogs().clear();
    printerDialogs().clear();
    exceptions().clear();
    installRecordingHandler();
}

void processEvents()
{
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

// --- FormDriver -------------------------------------------------------------------

// The keys and clicks are ui::UserActions' (the host's scripting): the
// driver adds the lenient ways of a test (a hidden form still takes keys, a
// menu item is chosen by name first).
FormDriver::FormDriver(ui::Form *form)
    : m_form(form)
    , m_actions(form)
{
    application();
}

QWidget *FormDriver::widget(const QString &name) const
{
    auto *w = m_form->findChild<QWidget *>(name);
    EXPECT_NE(w, nullptr) << "no widget " << name.toStdString() << " on "
                          << m_form->objectName().toStdString();
    return w;
}

void FormDriver::showModeless()
{
    m_form->show();
    activate();
}

void FormDriver::activate()
{
    m_actions.activate();
}

QWidget *FormDriver::focused() const
{
    return m_actions.focused();
}

void FormDriver::press(Qt::Key key, Qt::KeyboardModifiers modifiers)
{
    activate();
    QWidget *target = focused();
    ui::sendKey(target ? target : m_form, key, modifiers, ui::keyText(key, modifiers));
}

void FormDriver::type(const QString &text)
{
    for (const QChar ch : text) {
        activate();
        QWidget *target = focused();
        Qt::KeyboardModifiers modifiers;
        const Qt::Key key = ui::keyOf(ch, modifiers);
        ui::sendKey(target ? target : m_form, key, modifiers, QString(ch));
    }
}

void FormDriver::pressAlt(QChar letter)
{
    const char16_t c = letter.toUpper().unicode();
    press(Qt::Key(c), Qt::AltModifier);
}

void FormDriver::click(const QString &name)
{
    if (auto *item = m_form->findChild<ui::MenuItem *>(name)) {
        item->trigger();
        return;
    }
    QPointer<QWidget> w = widget(name);
    if (!w)
        return;
    activate();
    if (w->focusPolicy() & Qt::ClickFocus)
        w->setFocus(Qt::MouseFocusReason);
    if (w)
        ui::sendClick(w, w->rect().center());
}

void FormDriver::postClick(const QString &name)
{
    QWidget *w = widget(name);
    if (!w)
        return;
    const QPointF local(w->rect().center());
    const QPointF global(w->mapToGlobal(w->rect().center()));
    QCoreApplication::postEvent(w, new QMouseEvent(QEvent::MouseButtonPress, local, local, global,
                                                   Qt::LeftButton, Qt::LeftButton, Qt::NoModifier));
    QCoreApplication::postEvent(w, new QMouseEvent(QEvent::MouseButtonRelease, local, local, global,
                                                   Qt::LeftButton, Qt::NoButton, Qt::NoModifier));
}

void FormDriver::doubleClick(const QString &name)
{
    QPointer<QWidget> w = widget(name);
    if (!w)
        return;
    QWidget *target = w;
    if (auto *view = qobject_cast<QAbstractScrollArea *>(w.data()))
        target = view->viewport();
    const QPoint centre = target->rect().topLeft() + QPoint(10, 8);
    ui::sendMouse(target, QEvent::MouseButtonPress, centre);
    ui::sendMouse(target, QEvent::MouseButtonRelease, centre);
    ui::sendMouse(target, QEvent::MouseButtonDblClick, centre);
    ui::sendMouse(target, QEvent::MouseButtonRelease, centre);
}

void FormDriver::focus(const QString &name)
{
    activate();
    if (QWidget *w = widget(name))
        w->setFocus(Qt::MouseFocusReason);
}

void FormDriver::close()
{
    QCloseEvent event;
    QApplication::sendEvent(m_form, &event);
}

// --- ModalScript ------------------------------------------------------------------

ModalScript::ModalScript()
{
    m_connection = QObject::connect(&application(), &ui::Application::formShown,
                                    [this](ui::Form *form) { formShown(form); });
}

ModalScript::~ModalScript()
{
    QObject::disconnect(m_connection);
    EXPECT_EQ(pending(), 0) << "scripts for modal forms that never showed";
}

void ModalScript::when(const QString &formName, std::function<void(FormDriver &)> steps)
{
    m_steps[formName].push_back(std::move(steps));
}

int ModalScript::shownCount(const QString &formName) const
{
    const auto it = m_shown.find(formName);
    return it == m_shown.end() ? 0 : it->second;
}

int ModalScript::pending() const
{
    int count = 0;
    for (const auto &[name, steps] : m_steps)
        count += int(steps.size());
    return count;
}

void ModalScript::formShown(ui::Form *form)
{
    if (!form->isModalShowing())
        return;
    const QString name = form->objectName();
    ++m_shown[name];
    std::function<void(FormDriver &)> steps;
    auto it = m_steps.find(name);
    if (it != m_steps.end() && !it->second.empty()) {
        steps = std::move(it->second.front());
        it->second.pop_front();
    }
    QPointer<ui::Form> target(form);
    QMetaObject::invokeMethod(
        form,
        [target, steps, name] {
            if (!target)
                return;
            if (steps) {
                FormDriver driver(target);
                driver.activate();
                steps(driver);
            } else {
                ADD_FAILURE() << "modal form " << name.toStdString() << " showed without a script";
            }
            if (target && target->isModalShowing() && target->modalResult() == ui::mrNone) {
                if (steps)
                    ADD_FAILURE() << "modal form " << name.toStdString()
                                  << " still open after its script";
                target->setModalResult(ui::mrCancel);
            }
        },
        Qt::QueuedConnection);
}

// --- ScratchDatabase --------------------------------------------------------------

ScratchDatabase::ScratchDatabase()
    : m_dir(std::make_unique<QTemporaryDir>())
{
    m_path = m_dir->filePath(QStringLiteral("scratch.db"));
    db::createDatabaseFile(m_path, QStringLiteral("TESTE"), QStringLiteral("senha"),
                           db::HashCost::Minimal);
    const QStringList params {QStringLiteral("SERVER NAME=") + m_path,
                              QStringLiteral("USER NAME=TESTE"), QStringLiteral("PASSWORD=senha")};
    m_handle = db::Session::defaultSession().openHandle(m_path, params);
    db::executeNative(m_handle, QStringLiteral("PRAGMA synchronous = OFF; PRAGMA journal_mode = MEMORY"));
    m_database = std::make_unique<db::TDatabase>();
    m_database->setDatabaseName(QStringLiteral("Data_Base"));
    m_database->setHandle(m_handle);
}

ScratchDatabase::~ScratchDatabase()
{
    m_database->closeDataSets();
    m_database->setHandle(nullptr);
    m_database.reset();
    db::Session::defaultSession().closeHandle(m_handle);
}

void ScratchDatabase::exec(const QString &script)
{
    db::executeNative(m_handle, script);
}

// --- screenshots ------------------------------------------------------------------

bool saveScreenshot(QWidget *widget, const QString &path)
{
    widget->ensurePolished();
    ui::realign(widget);
    const QPixmap client = widget->grab();
    QPixmap picture = client;
    if (widget->isWindow()) {
        // A plain desktop frame around the client area, with the caption.
        const int border = 4;
        const int titleHeight = 24;
        picture = QPixmap(client.width() + 2 * border, client.height() + titleHeight + border);
        picture.fill(QColor(212, 208, 200));
        QPainter painter(&picture);
        QLinearGradient gradient(0, 0, picture.width(), 0);
        gradient.setColorAt(0, QColor(10, 36, 106));
        gradient.setColorAt(1, QColor(166, 202, 240));
        painter.fillRect(QRect(border, border, client.width(), titleHeight - border), gradient);
        QFont font(QStringLiteral("Liberation Sans"));
        font.setPixelSize(12);
        font.setBold(true);
        painter.setFont(font);
        painter.setPen(Qt::white);
        painter.drawText(QRect(border + 6, border, client.width() - 40, titleHeight - border),
                         Qt::AlignVCenter | Qt::AlignLeft, widget->windowTitle());
        const QRect closeBox(border + client.width() - 20, border + 3, 16, 14);
        painter.fillRect(closeBox, QColor(212, 208, 200));
        painter.setPen(Qt::black);
        painter.drawLine(closeBox.topLeft() + QPoint(4, 3), closeBox.bottomRight() - QPoint(4, 3));
        painter.drawLine(closeBox.topRight() + QPoint(-4, 3), closeBox.bottomLeft() + QPoint(4, -3));
        painter.drawPixmap(border, titleHeight, client);
        painter.setPen(QColor(128, 128, 128));
        painter.drawRect(picture.rect().adjusted(0, 0, -1, -1));
    }
    QDir().mkpath(QFileInfo(path).absolutePath());
    return picture.save(path, "PNG");
}

} // namespace uitest
