#include "hostsettings.h"
#include "settingslocation.h"

#include "core/convert.h"
#include "core/errors.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace host {

bool isValidRolePassword(const QString &password)
{
    if (password.size() != 29)
        return false;
    for (const QChar c : password) {
        if (!((c >= QLatin1Char('A') && c <= QLatin1Char('Z')) || (c >= QLatin1Char('0') && c <= QLatin1Char('9'))))
            return false;
    }
    return true;
}

QString HostSettings::defaultPath()
{
    return findSettingsFile(std::nullopt);
}

HostSettings HostSettings::load(const QString &path)
{
    // Checked on the open descriptor, so the file checked is the file read.
    const QByteArray nativePath = QFile::encodeName(path);
    const int fd = ::open(nativePath.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) {
        const int error = errno;
        if (error == ENOENT)
            throw core::Exception(QStringLiteral("Arquivo de configuração não encontrado: %1").arg(path));
        throw core::Exception(QStringLiteral("Não foi possível abrir o arquivo de configuração %1: %2")
                                  .arg(path, QString::fromLocal8Bit(std::strerror(error))));
    }
    struct stat info
    {
    };
    QString refused;
    if (::fstat(fd, &info) != 0)
        refused = QStringLiteral("O arquivo de configuração %1 não é um arquivo comum.").arg(path);
    else
        refused = secretsFileRefusal(info, path);
    QFile file;
    if (refused.isEmpty() && !file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle))
        refused = QStringLiteral("Não foi possível ler o arquivo de configuração %1.").arg(path);
    if (!refused.isEmpty()) {
        if (!file.isOpen())
            ::close(fd);
        throw core::Exception(refused);
    }

    HostSettings settings;
    settings.path = path;
    QString section;
    int lineNumber = 0;
    const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    for (const QString &raw : lines) {
        const QString line = raw.trimmed();
        ++lineNumber;
        if (line.isEmpty() || line.startsWith(QLatin1Char(';')) || line.startsWith(QLatin1Char('#')))
            continue;
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
            section = line.mid(1, line.size() - 2).trimmed().toUpper();
            continue;
        }
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        if (equals <= 0)
            throw core::Exception(QStringLiteral("%1, linha %2: esperado NOME=VALOR").arg(path).arg(lineNumber));
        const QString key = line.left(equals).trimmed().toUpper();
        const QString value = line.mid(equals + 1).trimmed();
        if (section == QLatin1String("CONEXAO")) {
            if (key == QLatin1String("USER NAME"))
                settings.login.userName = value;
            else if (key == QLatin1String("PASSWORD"))
                settings.login.password = value;
            else if (key == QLatin1String("DEFAULT COMPANY")) {
                double company = 0;
                if (!core::tryStrToFloat(value, company, core::FormatSettings {QLatin1Char('.')}))
                    throw core::Exception(QStringLiteral("%1, linha %2: DEFAULT COMPANY não é um número").arg(path).arg(lineNumber));
                settings.defaultCompany = company;
            }
        } else if (section == QLatin1String("PAPEL") && key == QLatin1String("KEVRA_USER")) {
            if (!isValidRolePassword(value))
                throw core::Exception(QStringLiteral("%1, linha %2: a senha do papel KEVRA_USER deve ter 29 letras "
                                                     "maiúsculas e dígitos")
                                          .arg(path)
                                          .arg(lineNumber));
            settings.rolePassword = value;
        }
    }
    return settings;
}

} // namespace host
