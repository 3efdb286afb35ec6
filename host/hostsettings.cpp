#include "hostsettings.h"
#include "settingslocation.h"

#include "core/convert.h"
#include "core/errors.h"
#include "core/inifile.h"
#include "core/rolepassword.h"

#include <QDir>
#include <QFileInfo>

#include <sys/stat.h>

namespace host {

QString HostSettings::defaultPath()
{
    return findSettingsFile(std::nullopt);
}

HostSettings HostSettings::load(const QString &path)
{
    core::IniFile::Options options;
    options.description = QStringLiteral("arquivo de configuração");
    // The user's own file closed to group and others, or a system file of
    // root readable by a group of the user (secretsFileRefusal).
    options.secretsCheck = [&path](int descriptor) {
        struct stat info
        {
        };
        if (::fstat(descriptor, &info) != 0)
            return QStringLiteral("Não foi possível ler o arquivo de configuração %1.").arg(path);
        return secretsFileRefusal(info, path);
    };
    const core::IniFile file = core::IniFile::read(path, options);

    HostSettings settings;
    settings.path = path;
    const QString connection = QStringLiteral("Conexao");
    settings.serverName = file.value(connection, QStringLiteral("SERVER NAME"));
    settings.login.userName = file.value(connection, QStringLiteral("USER NAME"));
    settings.login.password = file.value(connection, QStringLiteral("PASSWORD"));
    const QString companyKey = QStringLiteral("DEFAULT COMPANY");
    if (file.contains(connection, companyKey)) {
        double company = 0;
        if (!core::tryStrToFloat(file.value(connection, companyKey), company, core::FormatSettings {QLatin1Char('.')}))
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
