#pragma once

#include "hostsettings.h"

#include "core/errors.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>

namespace host {

// Wrong use of a command: main prints the message and the command's usage
// and exits with status 2.
class UsageError : public core::Exception
{
public:
    using core::Exception::Exception;
};

// The arguments of one command: options ("--name" followed by as many
// values as the option takes; repeatable) and positional arguments, in
// order. "--" ends the options.
class Arguments
{
public:
    // options: each option the command knows, with the number of values it
    // takes. Throws UsageError for an unknown option or a missing value.
    Arguments(const QStringList &arguments, const QMap<QString, int> &options);

    bool has(const QString &option) const { return m_options.contains(option); }
    // The last value given; nullopt when absent.
    std::optional<QString> value(const QString &option) const;
    // Every value given, in order.
    QStringList values(const QString &option) const { return m_options.value(option); }
    const QStringList &positional() const { return m_positional; }
    // The positional argument at index; UsageError naming what is missing.
    QString positional(int index, const QString &what) const;
    // UsageError when there are more than count positional arguments.
    void expectAtMost(int count) const;

private:
    QMap<QString, QStringList> m_options;
    QStringList m_positional;
};

// Options every command that logs in accepts: --user U, --password P,
// --settings FILE.
QMap<QString, int> loginOptions();

// The login of a command: --user/--password when given (both or neither),
// else the demo login of the settings file (--settings, $KEVRA_SETTINGS or
// etc/kevra-demo.ini beside the program). The role password and company
// come from the settings file when it can be read; with an explicit login
// and no settings file the role is not enabled.
struct CommandLogin
{
    Login login;
    QString rolePassword;
    double company = 1;
};
CommandLogin resolveLogin(const Arguments &arguments);

// The settings file of a command (throws when it cannot be used).
HostSettings commandSettings(const Arguments &arguments);

using CommandFunction = int (*)(const QStringList &arguments);

struct Command
{
    QString name;
    QString usage;   // arguments after the command name
    QString summary; // one line
    CommandFunction run = nullptr;
};

// The commands of kevra-host. Each command file registers itself with one
// line at namespace scope:
//   static const host::CommandRegistration registration{"name", "ARGS", "what it does", &run};
class CommandRegistry
{
public:
    static CommandRegistry &instance();

    void add(const Command &command);
    const Command *find(const QString &name) const;
    // Sorted by name.
    QList<Command> commands() const;

private:
    QMap<QString, Command> m_commands;
};

struct CommandRegistration
{
    CommandRegistration(const char *name, const char *usage, const char *summary, CommandFunction run);
};

} // namespace host
