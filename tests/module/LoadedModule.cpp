#include "LoadedModule.h"

#include "testenv.h"

#include <QAbstractButton>
#include <QApplication>
#include <QEvent>
#include <QFile>
#include <QMessageBox>
#include <QMetaObject>

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <stdexcept>

QString LoadedModule::libraryPath()
{
    return testenv::binaryDir() + QStringLiteral("/lib/libsumario_inventario.so");
}

LoadedModule::LoadedModule()
{
    m_library = ::dlopen(QFile::encodeName(libraryPath()).constData(), RTLD_NOW | RTLD_LOCAL);
    if (!m_library)
        throw std::runtime_error(std::string("dlopen: ") + ::dlerror());
    m_dbSync = reinterpret_cast<DBSyncFunction>(::dlsym(m_library, "DBSync"));
    m_exibe = reinterpret_cast<ExFRSumarioInventarioFisicoFunction>(::dlsym(m_library, "Ex_F_RSumarioInventarioFisico"));
    m_libExit = reinterpret_cast<LibExitFunction>(::dlsym(m_library, "LibExit"));
    if (!m_dbSync || !m_exibe || !m_libExit)
        throw std::runtime_error("entry point missing");
}

LoadedModule::~LoadedModule()
{
    unload();
}

void LoadedModule::unload()
{
    if (!m_library)
        return;
    if (!m_released)
        LibExit();
    ::dlclose(m_library);
    m_library = nullptr;
}

ModalWatcher::ModalWatcher()
{
    qApp->installEventFilter(this);
}

ModalWatcher::~ModalWatcher()
{
    if (qApp)
        qApp->removeEventFilter(this);
}

QStringList ModalWatcher::names() const
{
    QStringList names;
    for (const Shown &shown : m_shown)
        names.append(shown.objectName);
    return names;
}

bool ModalWatcher::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Show && watched->isWidgetType()) {
        auto *widget = static_cast<QWidget *>(watched);
        if (widget->isWindow() && widget->isModal()) {
            // Answer once the window's own loop runs.
            QPointer<QWidget> window(widget);
            QMetaObject::invokeMethod(
                this, [this, window] { answer(window); }, Qt::QueuedConnection);
        }
    }
    return false;
}

namespace {

// Texts of the module's windows may live in the module's own memory:
// copied, they outlive its unloading.
QString ownCopy(const QString &text)
{
    return QString(text.constData(), text.size());
}

} // namespace

void ModalWatcher::answer(QPointer<QWidget> window)
{
    if (!window || !window->isVisible())
        return;
    Shown shown;
    shown.objectName = ownCopy(window->objectName());
    shown.title = ownCopy(window->windowTitle());
    if (auto *box = qobject_cast<QMessageBox *>(window.data())) {
        shown.text = ownCopy(box->text());
        shown.icon = int(box->icon());
        shown.buttons = int(box->buttons().size());
        m_shown.append(shown);
        box->buttons().first()->click();
        return;
    }
    m_shown.append(shown);
    window->close();
}

int visibleWindows(const QString &objectName)
{
    int count = 0;
    for (QWidget *widget : QApplication::topLevelWidgets())
        count += widget->objectName() == objectName && widget->isVisible() ? 1 : 0;
    return count;
}

int windows(const QString &objectName)
{
    int count = 0;
    for (QWidget *widget : QApplication::topLevelWidgets())
        count += widget->objectName() == objectName ? 1 : 0;
    return count;
}
