#include "ModuleSettings.h"

#include "core/errors.h"
#include "core/inifile.h"
#include "core/rolepassword.h"

#include <QDir>

#include <cstdlib>

namespace {

const char kConnectionSection[] = "conexao";
const char kRoleSection[] = "papel";
const char kRoleName[] = "KEVRA_USER";
const char kReportSection[] = "relatorio";
const char kMakerKey[] = "FABRICANTE";

// The report options: key in [Relatorio], variable of the environment.
struct ReportOption
{
    const char *key;
    const char *variable;
};
constexpr ReportOption kLimitKg {"LIMITE_KG", "KEVRA_LIMITE_KG"};
constexpr ReportOption kLimitPct {"LIMITE_PCT", "KEVRA_LIMITE_PCT"};
constexpr ReportOption kOnlyDifferences {"SO_DIFERENCAS", "KEVRA_SO_DIFERENCAS"};
constexpr ReportOption kRepeatedReads {"DUPLICADAS", "KEVRA_DUPLICADAS"};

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

QString reportOption(const core::IniFile &file, const ReportOption &option)
{
    if (qEnvironmentVariableIsSet(option.variable))
        return qEnvironmentVariable(option.variable);
    return file.value(QLatin1String(kReportSection), QLatin1String(option.key));
}

QString optionSource(const ReportOption &option, const QString &path)
{
    if (qEnvironmentVariableIsSet(option.variable))
        return QStringLiteral("Variável de ambiente %1").arg(QLatin1String(option.variable));
    return QStringLiteral("Opção %1 do arquivo \"%2\"").arg(QLatin1String(option.key), path);
}

bool reportSwitch(const QString &text, const ReportOption &option, const QString &path)
{
    const QString value = text.trimmed().toUpper();
    if (value.isEmpty() || value == QLatin1String("NAO") || value == QStringLiteral("NÃO") || value == QLatin1String("0"))
        return false;
    if (value == QLatin1String("SIM") || value == QLatin1String("1"))
        return true;
    throw core::Exception(QStringLiteral("%1: \"%2\" não é SIM nem NAO.").arg(optionSource(option, path), text));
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
    const auto readReportOptions = [&settings](const core::IniFile &file) {
        settings.m_limiteKg = reportOption(file, kLimitKg);
        settings.m_limitePct = reportOption(file, kLimitPct);
        settings.m_soDiferencas = reportOption(file, kOnlyDifferences);
        settings.m_duplicadas = reportOption(file, kRepeatedReads);
    };

    core::IniFile::Options options;
    options.description = QStringLiteral("arquivo de configuração do módulo");
    options.access = core::IniFile::Access::OwnerOnly;
    core::IniFile file;
    try {
        file = core::IniFile::read(path, options);
    } catch (const core::IniFileError &e) {
        if (e.kind() == core::IniFileError::Kind::NotFound && !mustExist) {
            readReportOptions(core::IniFile());
            return settings;
        }
        settings.m_error = e.line() > 0 ? QStringLiteral("Linha %1 do %2 \"%3\": %4.")
                                              .arg(QString::number(e.line()), options.description, path, e.problem())
                                        : e.message();
        return settings;
    }

    for (const core::IniFile::Entry &entry : file.entries(QLatin1String(kConnectionSection)))
        settings.m_connection.append(entry.key + QLatin1Char('=') + entry.value);
    settings.m_hasRolePassword = file.contains(QLatin1String(kRoleSection), QLatin1String(kRoleName));
    settings.m_rolePassword = file.value(QLatin1String(kRoleSection), QLatin1String(kRoleName));
    settings.m_nomeFabricante = file.value(QLatin1String(kReportSection), QLatin1String(kMakerKey));
    readReportOptions(file);
    return settings;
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

QString ModuleSettings::rolePassword() const
{
    if (!m_error.isEmpty())
        throw core::Exception(m_error);
    if (!m_hasRolePassword || m_rolePassword.isEmpty())
        throw core::Exception(QStringLiteral("A senha do papel %1 não está configurada (arquivo \"%2\", seção [Papel]).")
                                  .arg(QLatin1String(kRoleName), m_path));
    if (!core::isValidRolePassword(m_rolePassword))
        throw core::Exception(QStringLiteral("A senha do papel %1 no arquivo \"%2\" é inválida: são esperados "
                                             "29 caracteres, só letras maiúsculas e dígitos.")
                                  .arg(QLatin1String(kRoleName), m_path));
    return m_rolePassword;
}

sumario::Opcoes ModuleSettings::opcoesRelatorio() const
{
    sumario::Opcoes opcoes;
    if (!m_limiteKg.trimmed().isEmpty())
        opcoes.limiteKg = sumario::leLimite(m_limiteKg, optionSource(kLimitKg, m_path));
    if (!m_limitePct.trimmed().isEmpty())
        opcoes.limitePct = sumario::leLimite(m_limitePct, optionSource(kLimitPct, m_path));
    opcoes.soDiferencas = reportSwitch(m_soDiferencas, kOnlyDifferences, m_path);
    opcoes.duplicadas = reportSwitch(m_duplicadas, kRepeatedReads, m_path);
    return opcoes;
}
