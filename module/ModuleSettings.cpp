#include "ModuleSettings.h"

#include "core/errors.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const char kConnectionSection[] = "conexao";
const char kRoleSection[] = "papel";
const char kRoleName[] = "KEVRA_USER";
const char kReportSection[] = "relatorio";
const char kMakerKey[] = "FABRICANTE";
constexpr int kRolePasswordLength = 29;

// Used only when the connection opens by itself; the host's session
// parameters replace them at the first DBSync.
const QStringList &defaultConnectionParams()
{
    static const QStringList params = {
        QStringLiteral("SERVER NAME="),
        QStringLiteral("USER NAME="),
        QStringLiteral("PASSWORD="),
        QStringLiteral("NET PROTOCOL=TNS"),
        QStringLiteral("OPEN MODE=READ/WRITE"),
        QStringLiteral("SCHEMA CACHE SIZE=8"),
        QStringLiteral("LANGDRIVER=BLLT1PT0"),
        QStringLiteral("SQLQRYMODE=SERVER"),
        QStringLiteral("SQLPASSTHRU MODE=SHARED AUTOCOMMIT"),
        QStringLiteral("SCHEMA CACHE TIME=-1"),
        QStringLiteral("MAX ROWS=-1"),
        QStringLiteral("BATCH COUNT=200"),
        QStringLiteral("ENABLE SCHEMA CACHE=FALSE"),
        QStringLiteral("SCHEMA CACHE DIR="),
        QStringLiteral("ENABLE BCD=FALSE"),
        QStringLiteral("ENABLE INTEGERS=FALSE"),
        QStringLiteral("LIST SYNONYMS=NONE"),
        QStringLiteral("ROWSET SIZE=20"),
        QStringLiteral("BLOBS TO CACHE=6144"),
        QStringLiteral("BLOB SIZE=8192"),
        QStringLiteral("DEFAULT COMPANY=1"),
    };
    return params;
}

QString keyOf(const QString &line)
{
    return line.section(QLatin1Char('='), 0, 0);
}

QString fromEnvironment(const char *name)
{
    const char *value = std::getenv(name);
    return value ? QString::fromLocal8Bit(value) : QString();
}

} // namespace

QString ModuleSettings::defaultPath()
{
    const QString explicitPath = fromEnvironment("KEVRA_MODULE_SETTINGS");
    if (!explicitPath.isEmpty())
        return explicitPath;
    QString base = fromEnvironment("XDG_CONFIG_HOME");
    if (base.isEmpty() || !QDir::isAbsolutePath(base))
        base = QDir::homePath() + QStringLiteral("/.config");
    return base + QStringLiteral("/kevra/sumario_inventario.ini");
}

ModuleSettings ModuleSettings::load()
{
    return load(defaultPath(), !fromEnvironment("KEVRA_MODULE_SETTINGS").isEmpty());
}

ModuleSettings ModuleSettings::load(const QString &path, bool mustExist)
{
    ModuleSettings settings;
    settings.m_path = path;

    // Checked on the open descriptor, so the file checked is the file read.
    const QByteArray nativePath = QFile::encodeName(path);
    const int fd = ::open(nativePath.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) {
        const int error = errno;
        if (error != ENOENT || mustExist)
            settings.m_error = QStringLiteral("Não foi possível abrir o arquivo de configuração do módulo \"%1\": %2.")
                                   .arg(path, QString::fromLocal8Bit(std::strerror(error)));
        return settings;
    }

    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        settings.m_error = QStringLiteral("O arquivo de configuração do módulo \"%1\" não é um arquivo comum.").arg(path);
    } else if (info.st_uid != ::geteuid()) {
        settings.m_error = QStringLiteral("O arquivo de configuração do módulo \"%1\" pertence a outro usuário; "
                                          "ele guarda senhas e precisa ser do próprio usuário.")
                               .arg(path);
    } else if (info.st_mode & (S_IRWXG | S_IRWXO)) {
        settings.m_error = QStringLiteral("O arquivo de configuração do módulo \"%1\" pode ser acessado pelo grupo ou por "
                                          "outros usuários; ele guarda senhas: restrinja-o ao dono (chmod 600).")
                               .arg(path);
    }
    if (!settings.m_error.isEmpty()) {
        ::close(fd);
        return settings;
    }

    QFile file;
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        settings.m_error = QStringLiteral("Não foi possível ler o arquivo de configuração do módulo \"%1\".").arg(path);
        return settings;
    }
    settings.parse(file.readAll());
    return settings;
}

void ModuleSettings::parse(const QByteArray &content)
{
    QString section;
    int lineNumber = 0;
    const QStringList lines = QString::fromUtf8(content).split(QLatin1Char('\n'));
    for (QString line : lines) {
        ++lineNumber;
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')) || line.startsWith(QLatin1Char(';')))
            continue;
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
            section = line.mid(1, line.size() - 2).trimmed().toLower();
            continue;
        }
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        if (equals <= 0) {
            m_error = QStringLiteral("Linha %1 do arquivo de configuração do módulo \"%2\" não tem a forma nome=valor.")
                          .arg(lineNumber)
                          .arg(m_path);
            return;
        }
        const QString key = line.left(equals).trimmed();
        const QString value = line.mid(equals + 1).trimmed();
        if (section == QLatin1String(kConnectionSection)) {
            m_connection.append(key + QLatin1Char('=') + value);
        } else if (section == QLatin1String(kRoleSection)) {
            if (key.compare(QLatin1String(kRoleName), Qt::CaseInsensitive) == 0) {
                m_rolePassword = value;
                m_hasRolePassword = true;
            }
        } else if (section == QLatin1String(kReportSection)) {
            if (key.compare(QLatin1String(kMakerKey), Qt::CaseInsensitive) == 0)
                m_nomeFabricante = value;
        }
    }
}

QStringList ModuleSettings::connectionParams() const
{
    QStringList params = defaultConnectionParams();
    for (const QString &line : m_connection) {
        const QString key = keyOf(line);
        bool replaced = false;
        for (QString &existing : params) {
            if (keyOf(existing).compare(key, Qt::CaseInsensitive) == 0) {
                existing = line;
                replaced = true;
                break;
            }
        }
        if (!replaced)
            params.append(line);
    }
    return params;
}

bool ModuleSettings::isValidRolePassword(const QString &password)
{
    if (password.size() != kRolePasswordLength)
        return false;
    for (const QChar c : password) {
        const char16_t u = c.unicode();
        if (!((u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9')))
            return false;
    }
    return true;
}

QString ModuleSettings::rolePassword() const
{
    if (!m_error.isEmpty())
        throw core::Exception(m_error);
    if (!m_hasRolePassword || m_rolePassword.isEmpty())
        throw core::Exception(QStringLiteral("A senha do papel %1 não está configurada (arquivo \"%2\", seção [Papel]).")
                                  .arg(QLatin1String(kRoleName), m_path));
    if (!isValidRolePassword(m_rolePassword))
        throw core::Exception(QStringLiteral("A senha do papel %1 no arquivo \"%2\" é inválida: são esperados "
                                             "29 caracteres, só letras maiúsculas e dígitos.")
                                  .arg(QLatin1String(kRoleName), m_path));
    return m_rolePassword;
}
