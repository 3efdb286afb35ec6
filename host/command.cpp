#include "command.h"

#include "groupaccess.h"
#include "password.h"
#include "serverlocation.h"
#include "settingslocation.h"
#include "sqlitefile.h"

#include <QCommandLineParser>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTextStream>

#include <unistd.h>

namespace host {

namespace {

// QCommandLineParser's own messages are in English; ours name the option.
QString usageMessage(const QCommandLineParser &parser)
{
    if (!parser.unknownOptionNames().isEmpty()) {
        const QString name = parser.unknownOptionNames().first();
        return QStringLiteral("Opção desconhecida: %1%2").arg(name.size() == 1 ? QStringLiteral("-") : QStringLiteral("--"), name);
    }
    const QString error = parser.errorText();
    static const QRegularExpression quoted(QStringLiteral("'([^']*)'"));
    const QString name = quoted.match(error).captured(1);
    if (error.startsWith(QLatin1String("Missing value")))
        return QStringLiteral("A opção %1 pede um valor.").arg(name);
    if (error.startsWith(QLatin1String("Unexpected value")))
        return QStringLiteral("A opção %1 não leva valor.").arg(name);
    return QStringLiteral("Argumentos inválidos.");
}

} // namespace

Arguments::Arguments(const QStringList &arguments, const OptionList &options)
{
    QCommandLineParser parser;
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    parser.setOptionsAfterPositionalArgumentsMode(QCommandLineParser::ParseAsOptions);
    const QCommandLineOption help(QStringList {QStringLiteral("h"), QStringLiteral("help")});
    const QCommandLineOption version(QStringLiteral("version"));
    parser.addOption(help);
    parser.addOption(version);
    for (const OptionSpec &spec : options)
        parser.addOption(QCommandLineOption(spec.name, spec.description, spec.valueName));
    if (!parser.parse(QStringList {QStringLiteral("kevra-host")} + arguments))
        throw UsageError(usageMessage(parser));
    if (parser.isSet(help))
        throw HelpRequested(describeOptions(options));
    if (parser.isSet(version))
        throw VersionRequested(QString());
    // An option given twice is a mistake to point out, not a choice to make
    // for the user (the first or the last?).
    const QStringList given = parser.optionNames();
    for (const OptionSpec &spec : options) {
        if (!spec.repeatable && given.count(spec.name) > 1)
            throw UsageError(QStringLiteral("A opção --%1 foi dada mais de uma vez.").arg(spec.name));
    }
    for (const OptionSpec &spec : options) {
        if (!parser.isSet(spec.name))
            continue;
        QStringList &values = m_options[QStringLiteral("--") + spec.name];
        if (!spec.valueName.isEmpty())
            values = parser.values(spec.name);
    }
    m_positional = parser.positionalArguments();
}

OptionList loginOptions()
{
    return {
        {QStringLiteral("user"), QStringLiteral("USUÁRIO"), QStringLiteral("entra com este usuário em vez do da configuração")},
        {QStringLiteral("password-file"), QStringLiteral("ARQUIVO"),
         QStringLiteral("lê a senha de --user da primeira linha do ARQUIVO (sem ela: $KEVRA_PASSWORD ou pergunta no terminal)")},
        {QStringLiteral("password"), QStringLiteral("SENHA"),
         QStringLiteral("senha de --user na linha de comando (desaconselhado: aparece no ps)")},
        {QStringLiteral("settings"), QStringLiteral("ARQUIVO"),
         QStringLiteral("arquivo de configuração (sem ela: $KEVRA_SETTINGS, $XDG_CONFIG_HOME/kevra/kevra.ini, /etc/kevra/kevra.ini)")},
    };
}

std::optional<QString> Arguments::value(const QString &option) const
{
    const auto it = m_options.constFind(option);
    if (it == m_options.constEnd() || it->isEmpty())
        return std::nullopt;
    return it->last();
}

QString Arguments::positional(int index, const QString &what) const
{
    if (index >= m_positional.size())
        throw UsageError(QStringLiteral("Falta %1.").arg(what));
    return m_positional.at(index);
}

void Arguments::expectAtMost(int count) const
{
    if (m_positional.size() > count)
        throw UsageError(QStringLiteral("Argumento a mais: %1").arg(m_positional.at(count)));
}

HostSettings commandSettings(const Arguments &arguments)
{
    const QString path = findSettingsFile(arguments.value(QStringLiteral("--settings")));
    if (path.isEmpty())
        throw core::Exception(
            QStringLiteral("Nenhum arquivo de configuração encontrado: informe --settings ARQUIVO ou KEVRA_SETTINGS, ou "
                           "crie %1 (\"kevra-host init-db BANCO --demo\" cria um de demonstração) ou %2.")
                .arg(userSettingsPath(), systemSettingsPath()));
    return HostSettings::load(path);
}

void checkDatabaseLocation(const QString &path)
{
    if (isServerUri(path))
        return checkServerUri(path);
    const QFileInfo info(path);
    if (!info.absoluteDir().exists())
        throw core::Exception(QStringLiteral("A pasta do banco não existe: %1").arg(info.absolutePath()));
    // A folder or file of a group the user lacks rights to is named with
    // its group, not taken for a missing database.
    checkDatabaseAccess(path);
    if (!info.exists())
        throw core::Exception(QStringLiteral("Banco não encontrado: %1").arg(path));
    if (info.isDir())
        throw core::Exception(QStringLiteral("%1 é uma pasta, não um banco.").arg(path));
    if (!info.isFile())
        throw core::Exception(QStringLiteral("%1 não é um arquivo comum, não é um banco.").arg(path));
    const QByteArray header = sqliteFileHeader(path, 16);
    if (header.isEmpty())
        throw core::Exception(QStringLiteral("O arquivo %1 está vazio, não é um banco.").arg(path));
    if (header != QByteArray("SQLite format 3", 16))
        throw core::Exception(QStringLiteral("O arquivo %1 não é um banco do kevra-host (SQLite).").arg(path));
}

int languageOption(const Arguments &arguments)
{
    const std::optional<QString> text = arguments.value(QStringLiteral("--language"));
    if (!text)
        return 1;
    bool ok = false;
    const int language = text->toInt(&ok);
    if (!ok || language < 1 || language > 3)
        throw UsageError(QStringLiteral("--language deve ser 1 (português), 2 (espanhol) ou 3 (inglês): %1").arg(*text));
    return language;
}

bool showProgress(const Arguments &arguments)
{
    return !arguments.has(QStringLiteral("--quiet")) && ::isatty(STDERR_FILENO);
}

CommandLogin::~CommandLogin()
{
    wipe(login.password);
    wipe(rolePassword);
}

namespace {

QString passwordFor(const Arguments &arguments, const QString &user)
{
    if (const std::optional<QString> file = arguments.value(QStringLiteral("--password-file")))
        return readPasswordFile(*file);
    if (const std::optional<QString> given = arguments.value(QStringLiteral("--password"))) {
        QTextStream(stderr) << "kevra-host: aviso: --password deixa a senha visível a outros usuários (ps); use "
                               "--password-file ARQUIVO, a variável KEVRA_PASSWORD ou digite-a quando pedida.\n";
        return *given;
    }
    QByteArray fromEnvironment = qgetenv("KEVRA_PASSWORD");
    if (!fromEnvironment.isEmpty()) {
        QString password = QString::fromLocal8Bit(fromEnvironment);
        wipe(fromEnvironment);
        return password;
    }
    if (std::optional<QString> typed = readPasswordFromTerminal(QStringLiteral("Senha de %1: ").arg(user)))
        return *typed;
    throw UsageError(QStringLiteral("Informe a senha de %1: --password-file ARQUIVO, a variável KEVRA_PASSWORD, "
                                    "ou digite-a num terminal.")
                         .arg(user));
}

} // namespace

CommandLogin resolveLogin(const Arguments &arguments)
{
    const std::optional<QString> user = arguments.value(QStringLiteral("--user"));
    if (!user && (arguments.has(QStringLiteral("--password")) || arguments.has(QStringLiteral("--password-file"))))
        throw UsageError(QStringLiteral("Informe --user junto com a senha."));

    CommandLogin result;
    if (user) {
        result.login = Login {*user, passwordFor(arguments, *user)};
        const QString path = findSettingsFile(arguments.value(QStringLiteral("--settings")));
        if (path.isEmpty() || (!arguments.has(QStringLiteral("--settings")) && !QFile::exists(path)))
            return result;
        const HostSettings settings = HostSettings::load(path);
        result.rolePassword = settings.rolePassword;
        result.company = settings.defaultCompany;
        return result;
    }
    const HostSettings settings = commandSettings(arguments);
    if (settings.login.userName.isEmpty())
        throw core::Exception(QStringLiteral("O arquivo de configuração %1 não traz USER NAME em [Conexao].").arg(settings.path));
    result.login = settings.login;
    result.rolePassword = settings.rolePassword;
    result.company = settings.defaultCompany;
    return result;
}

CommandRegistry &CommandRegistry::instance()
{
    static CommandRegistry registry;
    return registry;
}

void CommandRegistry::add(const Command &command)
{
    m_commands.insert(command.name, command);
}

const Command *CommandRegistry::find(const QString &name) const
{
    const auto it = m_commands.constFind(name);
    return it == m_commands.constEnd() ? nullptr : &*it;
}

QList<Command> CommandRegistry::commands() const
{
    return m_commands.values();
}

CommandRegistration::CommandRegistration(const char *name, const char *usage, const char *summary, CommandFunction run)
{
    CommandRegistry::instance().add(Command {QString::fromUtf8(name), QString::fromUtf8(usage), QString::fromUtf8(summary), run});
}

} // namespace host
