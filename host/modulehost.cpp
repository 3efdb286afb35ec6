#include "modulehost.h"

#include "core/errors.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>

#include <dlfcn.h>

namespace host {

ModuleLibrary::ModuleLibrary(const QString &path)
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
        throw core::Exception(QStringLiteral("O módulo %1 não exporta DBSync, Ex_F_RSumarioInventarioFisico e LibExit.").arg(path));
    }
}

ModuleLibrary::~ModuleLibrary()
{
    try {
        libExit();
    } catch (const core::Exception &e) {
        QTextStream(stderr) << e.message() << '\n';
    }
    ::dlclose(m_library);
}

void ModuleLibrary::libExit()
{
    if (m_released)
        return;
    m_released = true;
    m_libExit();
}

QString defaultModulePath()
{
    const QString programDir = QFileInfo(QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath()).absolutePath();
    return QDir(programDir).absoluteFilePath(QStringLiteral("../lib/libsumario_inventario.so"));
}

QStringList moduleSessionParameters(const QString &databasePath, const Login &login, int language, int company)
{
    return {
        QStringLiteral("SERVER NAME=") + QFileInfo(databasePath).absoluteFilePath(),
        QStringLiteral("USER NAME=") + login.userName,
        QStringLiteral("NET PROTOCOL=TNS"),
        QStringLiteral("OPEN MODE=READ/WRITE"),
        QStringLiteral("SQLPASSTHRU MODE=SHARED AUTOCOMMIT"),
        QStringLiteral("LANGUAGE=%1").arg(language),
        QStringLiteral("DEFAULT COMPANY=%1").arg(company),
    };
}

} // namespace host
