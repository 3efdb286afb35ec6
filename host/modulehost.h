#pragma once

// What the host commands that load the module share: the library between
// dlopen and dlclose with its entry points, where it lives, and the session
// parameters the host leaves for it before DBSync.

#include "hostsettings.h"

#include "module/sumario_inventario.h"

#include <QString>
#include <QStringList>

namespace host {

// The module as the host holds it between dlopen and dlclose. The load
// steps run in the constructor; the destructor calls LibExit (once, also
// when a call failed before) and unloads.
class ModuleLibrary
{
public:
    // Throws core::Exception when the library cannot be loaded or lacks an
    // entry point.
    explicit ModuleLibrary(const QString &path);
    ~ModuleLibrary();
    ModuleLibrary(const ModuleLibrary &) = delete;
    ModuleLibrary &operator=(const ModuleLibrary &) = delete;

    void libExit();

    DBSyncFunction DBSync = nullptr;
    ExFRSumarioInventarioFisicoFunction Ex_F_RSumarioInventarioFisico = nullptr;

private:
    void *m_library = nullptr;
    LibExitFunction m_libExit = nullptr;
    bool m_released = false;
};

// lib/libsumario_inventario.so beside the program's bin folder.
QString defaultModulePath();

// The rows the host leaves in kevra.kevra_session for the module (without
// the password: the module works on the handle it is given).
QStringList moduleSessionParameters(const QString &databasePath, const Login &login, int language, int company);

} // namespace host
