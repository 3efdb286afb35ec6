#include "command.h"

#include <QFile>

namespace host {

Arguments::Arguments(const QStringList &arguments, const QMap<QString, int> &options)
{
    bool onlyPositional = false;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString &argument = arguments.at(i);
        if (onlyPositional || !argument.startsWith(QLatin1String("--")) || argument == QLatin1String("-")) {
            m_positional << argument;
            continue;
        }
        if (argument == QLatin1String("--")) {
            onlyPositional = true;
            continue;
        }
        const auto known = options.constFind(argument);
        if (known == options.constEnd())
            throw UsageError(QStringLiteral("Opção desconhecida: %1").arg(argument));
        QStringList &values = m_options[argument];
        if (i + *known >= arguments.size())
            throw UsageError(*known == 1 ? QStringLiteral("A opção %1 pede um valor.").arg(argument)
                                         : QStringLiteral("A opção %1 pede %2 valores.").arg(argument).arg(*known));
        for (int v = 0; v < *known; ++v)
            values << arguments.at(++i);
    }
}

QMap<QString, int> loginOptions()
{
    return {{QStringLiteral("--user"), 1}, {QStringLiteral("--password"), 1}, {QStringLiteral("--settings"), 1}};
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
    return HostSettings::load(arguments.value(QStringLiteral("--settings")).value_or(HostSettings::defaultPath()));
}

CommandLogin resolveLogin(const Arguments &arguments)
{
    const std::optional<QString> user = arguments.value(QStringLiteral("--user"));
    const std::optional<QString> password = arguments.value(QStringLiteral("--password"));
    if (user.has_value() != password.has_value())
        throw UsageError(QStringLiteral("Informe --user e --password juntos."));

    CommandLogin result;
    if (user) {
        result.login = Login{*user, *password};
        const QString path = arguments.value(QStringLiteral("--settings")).value_or(HostSettings::defaultPath());
        if (!arguments.has(QStringLiteral("--settings")) && !QFile::exists(path))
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
    CommandRegistry::instance().add(Command{QString::fromUtf8(name), QString::fromUtf8(usage), QString::fromUtf8(summary), run});
}

} // namespace host
