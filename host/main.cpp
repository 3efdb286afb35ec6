// kevra-host: the host side of the inventory module. Sets up host
// databases, runs SQL on them, and loads the module.

#include "command.h"

#include "db/errors.h"

#include <QCoreApplication>
#include <QTextStream>

#include <cstdio>

namespace {

void printUsage(QTextStream &out)
{
    out << "Uso: kevra-host COMANDO [ARGUMENTOS]\n\nComandos:\n";
    for (const host::Command &command : host::CommandRegistry::instance().commands())
        out << "  kevra-host " << command.name << ' ' << command.usage << "\n      " << command.summary << '\n';
    out << "\nComandos que entram no banco aceitam --user U --password P (login) e --settings ARQUIVO\n"
           "(configuração; sem ela, $KEVRA_SETTINGS ou etc/kevra-demo.ini ao lado da pasta bin).\n";
}

} // namespace

int main(int argc, char **argv)
{
    // Commands that show windows create their own application object; the
    // core one here only gives them the program's path and arguments.
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);

    QTextStream err(stderr);
    QTextStream out(stdout);
    if (arguments.isEmpty() || arguments.first() == QLatin1String("--help") || arguments.first() == QLatin1String("help")) {
        printUsage(arguments.isEmpty() ? err : out);
        return arguments.isEmpty() ? 2 : 0;
    }

    const host::Command *command = host::CommandRegistry::instance().find(arguments.first());
    if (!command) {
        err << "kevra-host: comando desconhecido: " << arguments.first() << "\n\n";
        printUsage(err);
        return 2;
    }
    try {
        return command->run(arguments.mid(1));
    } catch (const host::UsageError &e) {
        err << "kevra-host " << command->name << ": " << e.message() << "\nUso: kevra-host " << command->name
            << ' ' << command->usage << '\n';
        return 2;
    } catch (const core::Exception &e) {
        err << e.message() << '\n';
        return 1;
    } catch (const std::exception &e) {
        err << "kevra-host: " << e.what() << '\n';
        return 1;
    }
}
