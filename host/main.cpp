// kevra-host: the host side of the inventory module. Sets up host
// databases, runs SQL on them, and loads the module.

#include "command.h"
#include "helptext.h"
#include "hostschema.h"
#include "password.h"

#include "core/programlocale.h"
#include "db/errors.h"

#include <QCoreApplication>
#include <QTextStream>

#include <cstdio>

namespace {

// The arguments as text. A byte sequence that is not UTF-8 (a file name
// from another system, say) would come out changed, and a file of another
// name would be read or written: such an argument is refused.
std::optional<QStringList> textArguments(int argc, char **argv, QTextStream &err)
{
    QStringList arguments;
    for (int i = 1; i < argc; ++i) {
        const QByteArray bytes(argv[i]);
        const QString text = QString::fromUtf8(bytes);
        if (text.toUtf8() != bytes) {
            err << "kevra-host: o argumento " << i << " não é texto UTF-8 válido (" << QString::fromLatin1(bytes.toPercentEncoding("/.-_~"))
                << "); renomeie o arquivo ou a pasta com um nome em UTF-8.\n";
            return std::nullopt;
        }
        arguments << text;
    }
    return arguments;
}

// "help COMMAND" is "COMMAND --help".
QStringList withHelpCommand(QStringList arguments)
{
    if (arguments.size() == 2 && arguments.first() == QLatin1String("help"))
        return {arguments.at(1), QStringLiteral("--help")};
    return arguments;
}

} // namespace

int main(int argc, char **argv)
{
    // Passwords pass through this process: no core dumps of it.
    host::protectSecretsInMemory();
    // Portuguese numbers, dates and Qt dialogs whatever the environment's
    // locale; the module's language setting may choose another.
    core::setProgramLocale(core::programLocale());

    QTextStream err(stderr);
    QTextStream out(stdout);
    // Commands that show windows create their own application object.
    const std::optional<QStringList> given = textArguments(argc, argv, err);
    if (!given)
        return 2;
    const QStringList arguments = withHelpCommand(*given);
    if (arguments.isEmpty() || arguments.first() == QLatin1String("--help") || arguments.first() == QLatin1String("-h") || arguments.first() == QLatin1String("help")) {
        host::printUsage(arguments.isEmpty() ? err : out);
        return arguments.isEmpty() ? 2 : 0;
    }
    if (arguments.first() == QLatin1String("--version")) {
        host::printVersion(out);
        return 0;
    }

    const host::Command *command = host::CommandRegistry::instance().find(arguments.first());
    if (!command) {
        err << "kevra-host: comando desconhecido: " << arguments.first() << "\n\n";
        host::printUsage(err);
        return 2;
    }
    try {
        return command->run(arguments.mid(1));
    } catch (const host::HelpRequested &e) {
        host::printCommandHelp(out, *command, e.message());
        return 0;
    } catch (const host::VersionRequested &) {
        host::printVersion(out);
        return 0;
    } catch (const host::UsageError &e) {
        err << "kevra-host " << command->name << ": " << e.message() << '\n'
            << host::wrapText(QStringLiteral("Uso: kevra-host %1 %2").arg(command->name, command->usage), host::helpWidth(), 6, 0)
            << "(kevra-host " << command->name << " --help mostra as opções.)\n";
        return 2;
    } catch (const db::DatabaseError &e) {
        err << "kevra-host " << command->name << ": " << host::userErrorMessage(e.oraCode(), e.text()) << '\n';
        return 1;
    } catch (const core::Exception &e) {
        err << "kevra-host " << command->name << ": " << e.message() << '\n';
        return 1;
    } catch (const std::exception &e) {
        err << "kevra-host " << command->name << ": " << e.what() << '\n';
        return 1;
    }
}
