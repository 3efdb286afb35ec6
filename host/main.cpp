// kevra-host: the host side of the inventory module. Sets up host
// databases, runs SQL on them, and loads the module.

#include "command.h"
#include "installpaths.h"
#include "password.h"

#include "db/errors.h"

#include <QCoreApplication>
#include <QTextStream>

#include <cstdio>

namespace {

const char kExitCodes[] = "Códigos de saída: 0 concluído, 1 falha, 2 uso incorreto.\n";

void printUsage(QTextStream &out)
{
    out << "Uso: kevra-host COMANDO [ARGUMENTOS]\n"
           "     kevra-host --version | --help\n"
           "     kevra-host COMANDO --help\n\nComandos:\n";
    for (const host::Command &command : host::CommandRegistry::instance().commands())
        out << "  kevra-host " << command.name << ' ' << command.usage << "\n      " << command.summary << '\n';
    out << "\nComandos que entram no banco aceitam --user USUÁRIO com a senha em --password-file ARQUIVO,\n"
           "na variável KEVRA_PASSWORD ou digitada no terminal, e --settings ARQUIVO (configuração; sem ela,\n"
           "$KEVRA_SETTINGS, $XDG_CONFIG_HOME/kevra/kevra.ini e /etc/kevra/kevra.ini, nesta ordem).\n"
           "O módulo é procurado ao lado do programa (lib/<arquitetura>/kevra/); --module ARQUIVO ou\n"
           "$KEVRA_MODULE indicam outro.\n"
           "BANCO é o caminho de um arquivo de banco (SQLite) ou o endereço de um banco num servidor PostgreSQL\n"
           "(postgresql://[USUÁRIO@]SERVIDOR[:PORTA]/BANCO ou postgresql:///BANCO?host=PASTA_DO_SOQUETE), sem senha:\n"
           "as senhas vêm do terminal, de --password-file ou de KEVRA_PASSWORD; o PGPASSFILE do libpq\n"
           "(~/.pgpass) serve só ao administrador em init-db. Os parâmetros do libpq valem no endereço,\n"
           "como TLS com o certificado conferido: ?sslmode=verify-full&sslrootcert=ARQUIVO_DA_AUTORIDADE.\n\n"
        << kExitCodes;
}

void printCommandHelp(QTextStream &out, const host::Command &command, const QString &options)
{
    out << "Uso: kevra-host " << command.name << ' ' << command.usage << "\n\n"
        << command.summary << ".\n\nOpções:\n"
        << options << '\n'
        << kExitCodes;
}

} // namespace

int main(int argc, char **argv)
{
    // Passwords pass through this process: no core dumps of it.
    host::protectSecretsInMemory();

    // Commands that show windows create their own application object; the
    // core one here only gives them the program's path and arguments.
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);

    QTextStream err(stderr);
    QTextStream out(stdout);
    if (arguments.isEmpty() || arguments.first() == QLatin1String("--help") || arguments.first() == QLatin1String("-h") || arguments.first() == QLatin1String("help")) {
        printUsage(arguments.isEmpty() ? err : out);
        return arguments.isEmpty() ? 2 : 0;
    }
    if (arguments.first() == QLatin1String("--version")) {
        out << "kevra-host " << host::programVersion() << '\n';
        return 0;
    }

    const host::Command *command = host::CommandRegistry::instance().find(arguments.first());
    if (!command) {
        err << "kevra-host: comando desconhecido: " << arguments.first() << "\n\n";
        printUsage(err);
        return 2;
    }
    try {
        return command->run(arguments.mid(1));
    } catch (const host::HelpRequested &e) {
        printCommandHelp(out, *command, e.message());
        return 0;
    } catch (const host::UsageError &e) {
        err << "kevra-host " << command->name << ": " << e.message() << "\nUso: kevra-host " << command->name << ' '
            << command->usage << "\n(kevra-host " << command->name << " --help mostra as opções.)\n";
        return 2;
    } catch (const core::Exception &e) {
        err << "kevra-host " << command->name << ": " << e.message() << '\n';
        return 1;
    } catch (const std::exception &e) {
        err << "kevra-host " << command->name << ": " << e.what() << '\n';
        return 1;
    }
}
