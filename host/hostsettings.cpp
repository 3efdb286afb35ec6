#include "hostsettings.h"

#include "core/convert.h"
#include "core/errors.h"
#include "core/inifile.h"
#include "core/rolepassword.h"

#include <QDir>
#include <QFileInfo>

namespace host {

QString HostSettings::defaultPath()
{
    const QString fromEnvironment = qEnvironmentVariable("KEVRA_SETTINGS");
    if (!fromEnvironment.isEmpty())
        return fromEnvironment;
    const QString programDir = QFileInfo(QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath()).absolutePath();
    return QDir(programDir).absoluteFilePath(QStringLiteral("../etc/kevra-demo.ini"));
}

HostSettings HostSettings::load(const QString &path)
{
    core::IniFile::Options options;
    options.description = QStringLiteral("arquivo de configuração");
    options.access = core::IniFile::Access::OwnerOnly;
    const core::IniFile file = core::IniFile::read(path, options);

    HostSettings settings;
    settings.path = path;
    const QString connection = QStringLiteral("Conexao");
    settings.login.userName = file.value(connection, QStringLiteral("USER NAME"));
    settings.login.password = file.value(connection, QStringLiteral("PASSWORD"));
    const QString companyKey = QStringLiteral("DEFAULT COMPANY");
    if (file.contains(connection, companyKey)) {
        double company = 0;
        if (!core::tryStrToFloat(file.value(connection, companyKey), company, core::FormatSettings{QLatin1Char('.')}))
            throw core::Exception(QStringLiteral("%1, linha %2: DEFAULT COMPANY não é um número")
                                      .arg(path)
                                      .arg(file.line(connection, companyKey)));
        settings.defaultCompany = company;
    }
    const QString role = QStringLiteral("Papel");
    const QString roleKey = QStringLiteral("KEVRA_USER");
    if (file.contains(role, roleKey)) {
        const QString value = file.value(role, roleKey);
        if (!core::isValidRolePassword(value))
            throw core::Exception(QStringLiteral("%1, linha %2: a senha do papel KEVRA_USER deve ter 29 letras "
                                                 "maiúsculas e dígitos")
                                      .arg(path)
                                      .arg(file.line(role, roleKey)));
        settings.rolePassword = value;
    }
    return settings;
}

} // namespace host
