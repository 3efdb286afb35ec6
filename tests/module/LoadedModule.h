#pragma once

#include "sumario_inventario.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>

// The module as a host holds it: dlopen'ed from lib/ of the build folder
// (testenv::binaryDir), with its three entry points.
class LoadedModule
{
public:
    static QString libraryPath();

    LoadedModule();
    ~LoadedModule();
    LoadedModule(const LoadedModule &) = delete;
    LoadedModule &operator=(const LoadedModule &) = delete;

    bool loaded() const { return m_library != nullptr; }
    // LibExit (once) then dlclose.
    void unload();

    void DBSync(kevra_db_handle *handle) { m_dbSync(nullptr, handle, nullptr); }
    void Ex_F_RSumarioInventarioFisico(bool modal) { m_exibe(nullptr, modal ? 1 : 0); }
    void LibExit()
    {
        m_released = true;
        m_libExit();
    }

private:
    void *m_library = nullptr;
    DBSyncFunction m_dbSync = nullptr;
    ExFRSumarioInventarioFisicoFunction m_exibe = nullptr;
    LibExitFunction m_libExit = nullptr;
    bool m_released = false;
};

// Answers the modal windows the module shows while it lives: a message box
// is recorded and confirmed with its first button, any other modal window is
// recorded and closed (the user's close box).
class ModalWatcher : public QObject
{
public:
    struct Shown
    {
        QString objectName;
        QString title;
        QString text;    // message boxes
        int icon = 0;    // QMessageBox::Icon
        int buttons = 0; // message boxes: how many
    };

    ModalWatcher();
    ~ModalWatcher() override;

    const QList<Shown> &shown() const { return m_shown; }
    QStringList names() const;
    void clear() { m_shown.clear(); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void answer(QPointer<QWidget> window);
    QList<Shown> m_shown;
};

// Visible top-level windows with this object name.
int visibleWindows(const QString &objectName);
// Top-level windows (visible or not) with this object name.
int windows(const QString &objectName);
