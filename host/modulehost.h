#pragma once

// What the host commands that load the module share: the library between
// dlopen and dlclose with its entry points, where it lives, and the session
// parameters the host leaves for it before DBSync. Header only: the
// commands' sources are also built into tests on their own.

#include "hostdatabase.h"
#include "hostsettings.h"
#include "installpaths.h"
#include "serverlocation.h"

#include "module/sumario_inventario.h"

#include "core/errors.h"
#include "db/errors.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QStringList>
#include <QTextStream>

#include <dlfcn.h>

namespace host {

// The module as the host holds it between dlopen and dlclose. The load
// steps run in the constructor; the destructor calls LibExit (once, also
// when a call failed before) and unloads. Exceptions out of the entry points
// may live in the module's memory: copy them before the object goes.
class ModuleLibrary
{
public:
    // Throws core::Exception when the library cannot be loaded or lacks an
    // entry point.
    explicit ModuleLibrary(const QString &path)
    {
        m_library = ::dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL);
        if (!m_library)
            throw core::Exception(QStringLiteral("Não foi possível carregar o módulo %1: %2")
                                      .arg(path, QString::fromLocal8Bit(::dlerror())));
        DBSync = reinterpret_cast<DBSyncFunction>(::dlsym(m_library, "DBSync"));
        Ex_F_RSumarioInventarioFisico =
            reinterpret_cast<ExFRSumarioInventarioFisicoFunction>(::dlsym(m_library, "Ex_F_RSumarioInventarioFisico"));
        m_libExit = reinterpret_cast<LibExitFunction>(::dlsym(m_library, "LibExit"));
        if (!DBSync || !Ex_F_RSumarioInventarioFisico || !m_libExit) {
            ::dlclose(m_library);
            throw core::Exception(
                QStringLiteral("O módulo %1 não exporta DBSync, Ex_F_RSumarioInventarioFisico e LibExit.").arg(path));
        }
    }

    ~ModuleLibrary()
    {
        try {
            libExit();
        } catch (const core::Exception &e) {
            QTextStream(stderr) << e.message() << '\n';
        }
        ::dlclose(m_library);
    }

    ModuleLibrary(const ModuleLibrary &) = delete;
    ModuleLibrary &operator=(const ModuleLibrary &) = delete;

    void libExit()
    {
        if (m_released)
            return;
        m_released = true;
        m_libExit();
    }

    DBSyncFunction DBSync = nullptr;
    ExFRSumarioInventarioFisicoFunction Ex_F_RSumarioInventarioFisico = nullptr;

private:
    void *m_library = nullptr;
    LibExitFunction m_libExit = nullptr;
    bool m_released = false;
};

// The session rows the host leaves for the module while it loads and runs
// it: written on construction; whatever the module did not take (it takes
// them in DBSync) is deleted on destruction, so a module that failed to load
// or to start leaves no rows behind. Lives inside the handle's lifetime.
class ModuleSessionRows
{
public:
    ModuleSessionRows(db::Handle handle, const QStringList &lines)
        : m_handle(handle)
    {
        try {
            writeSessionParameters(handle, lines);
        } catch (...) {
            clear();
            throw;
        }
    }

    ~ModuleSessionRows() { clear(); }

    ModuleSessionRows(const ModuleSessionRows &) = delete;
    ModuleSessionRows &operator=(const ModuleSessionRows &) = delete;

private:
    void clear() noexcept
    {
        try {
            deleteSessionParameters(m_handle);
        } catch (const db::DatabaseError &e) {
            // A lost connection took its session's rows with it.
            if (e.oraCode() != 3113 && e.oraCode() != 3114)
                QTextStream(stderr) << e.message() << '\n';
        } catch (const std::exception &e) {
            QTextStream(stderr) << QString::fromUtf8(e.what()) << '\n';
        }
    }

    db::Handle m_handle;
};

// The rows the host leaves in kevra.kevra_session for the module. The
// password stays out: the module works on the handle it is given.
inline QStringList moduleSessionParameters(const QString &databasePath, const Login &login, int language, int company)
{
    return {
        QStringLiteral("SERVER NAME=") + (isServerUri(databasePath) ? databasePath : QFileInfo(databasePath).absoluteFilePath()),
        QStringLiteral("USER NAME=") + login.userName,
        QStringLiteral("NET PROTOCOL=TNS"),
        QStringLiteral("OPEN MODE=READ/WRITE"),
        QStringLiteral("SQLPASSTHRU MODE=SHARED AUTOCOMMIT"),
        QStringLiteral("LANGUAGE=%1").arg(language),
        QStringLiteral("DEFAULT COMPANY=%1").arg(company),
    };
}

} // namespace host
