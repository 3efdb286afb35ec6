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

// -h/--help given to a command: main prints the command's help, made of the
// command's usage and summary and this exception's message (its options),
// and exits with status 0.
class HelpRequested : public core::Exception
{
public:
    using core::Exception::Exception;
};

// --version given to a command: main prints the program's version and exits
// with status 0.
class VersionRequested : public core::Exception
{
public:
    using core::Exception::Exception;
};

// One option of a command: "--name", with a value when valueName is set.
// An option may be given once unless it is repeatable.
struct OptionSpec
{
    QString name;        // without the dashes
    QString valueName;   // empty: a switch
    QString description; // one sentence, wrapped by the help
    bool repeatable = false;
};
using OptionList = QList<OptionSpec>;

// The arguments of one command, parsed with QCommandLineParser: options
// ("--name VALUE" or "--name=VALUE"; twice only when repeatable) and
// positional arguments, in order. "--" ends the options.
class Arguments
{
public:
    // Throws UsageError for an unknown option, a missing value or an option
    // given twice that is not repeatable, HelpRequested for -h/--help and
    // VersionRequested for --version.
    Arguments(const QStringList &arguments, const OptionList &options);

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

// The help lines of options (for --help), wrapped to the terminal
// (helptext.cpp).
QString describeOptions(const OptionList &options);

// Options every command that logs in accepts: --user U, --password-file FILE,
// --password P (kept, with a warning), --settings FILE.
OptionList loginOptions();

// The login of a command: --user with its password (--password-file, the old
// --password, $KEVRA_PASSWORD, else asked on the terminal), or else the login
// of the settings file (--settings, $KEVRA_SETTINGS,
// $XDG_CONFIG_HOME/kevra/kevra.ini, /etc/kevra/kevra.ini). The role password
// and company come from the settings file when there is one; with an explicit
// login and no settings file the role is not enabled.
struct CommandLogin
{
    Login login;
    QString rolePassword;
    double company = 1;

    CommandLogin() = default;
    CommandLogin(const CommandLogin &) = default;
    CommandLogin &operator=(const CommandLogin &) = default;
    // Wipes the passwords it holds.
    ~CommandLogin();
};
CommandLogin resolveLogin(const Arguments &arguments);

// The settings file of a command (throws when there is none or it cannot
// be used).
HostSettings commandSettings(const Arguments &arguments);

// Refuses, before any work, a database path that is missing, a folder, or a
// file that is not an SQLite database (empty, text, ...), and a server URI
// that libpq cannot read or that carries a password, with its own words.
void checkDatabaseLocation(const QString &location);

// --language N: 1 Portuguese, 2 Spanish, 3 English (1 when absent);
// UsageError for anything else.
int languageOption(const Arguments &arguments);

// Whether progress lines go to standard error: it is a terminal and
// --quiet was not given.
bool showProgress(const Arguments &arguments);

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
