#include "installpaths.h"

#include <QDir>
#include <QFileInfo>

namespace host {

namespace {

const QString kModuleFile = QStringLiteral("libsumario_inventario.so");

} // namespace

QString programDir()
{
    return QFileInfo(QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath()).absolutePath();
}

QString defaultModulePath()
{
    const QString fromEnvironment = qEnvironmentVariable("KEVRA_MODULE");
    if (!fromEnvironment.isEmpty())
        return fromEnvironment;
    const QDir bin(programDir());
    const QString installed = QDir::cleanPath(bin.absoluteFilePath(QStringLiteral(KEVRA_BIN_TO_PRIVATE_LIBDIR "/") + kModuleFile));
    if (QFileInfo::exists(installed))
        return installed;
    const QString built = QDir::cleanPath(bin.absoluteFilePath(QStringLiteral("../lib/") + kModuleFile));
    return QFileInfo::exists(built) ? built : installed;
}

QString demoSettingsTemplatePath()
{
    return QDir::cleanPath(QDir(programDir()).absoluteFilePath(QStringLiteral(KEVRA_BIN_TO_DATADIR "/kevra-demo.ini")));
}

QString programIconPath()
{
    return QDir::cleanPath(QDir(programDir()).absoluteFilePath(QStringLiteral(KEVRA_BIN_TO_DATADIR "/../icons/hicolor/scalable/apps/kevra-sumario-inventario.svg")));
}

QString programVersion()
{
    return QStringLiteral(KEVRA_VERSION);
}

} // namespace host
