// kevra-host sql BANCO [--user U] [--bind NAME=VALUE ...] [STATEMENT]

#include "command.h"
#include "hostdatabase.h"
#include "hostschema.h"
#include "sqlscript.h"

#include "db/catalog.h"
#include "db/errors.h"
#include "db/gateway.h"

#include <QFile>
#include <QTextStream>

#include <cstdio>

namespace {

// Runs the statements in order on one session and returns 0, or 1 when one of them fails with a
// database or core exception. Problems met before the session is open, such as a wrong option, are
// thrown to the caller instead.
int runSql(const QStringList &argv)
{
    host::OptionList options = host::loginOptions();
    options << host::OptionSpec {QStringLiteral("bind"), QStringLiteral("NOME=VALOR"),
                                 QStringLiteral("valor da variável :NOME (número quando parece número; repetível)"), true}
            << host::OptionSpec {QStringLiteral("bind-text"), QStringLiteral("NOME=VALOR"),
                                 QStringLiteral("valor de texto da variável :NOME (repetível)"), true};
    const host::Arguments arguments(argv, options);
    const QString path = arguments.positional(0, QStringLiteral("o banco (BANCO: caminho do arquivo ou endereço postgresql://)"));
    arguments.expectAtMost(2);

    // One list serves the whole script, and bindsFor is asked again for each statement. The
    // --bind-text values come after all --bind values, whatever their order on the command line.
    std::vector<db::BindValue> binds;
    for (const QString &bind : arguments.values(QStringLiteral("--bind")))
        binds.push_back(host::parseBind(bind));
    for (const QString &bind : arguments.values(QStringLiteral("--bind-text")))
        binds.push_back(host::parseBind(bind, true));

    host::checkDatabaseLocation(path);
    // Asked first: a password typed on the terminal is not read as a statement.
    const host::CommandLogin login = host::resolveLogin(arguments);

    QStringList statements;
    if (arguments.positional().size() > 1) {
        statements << arguments.positional().at(1);
    } else {
        // The input is read to its end before the session is opened, so no handle is held while a
        // script is still being typed.
        QFile input;
        if (!input.open(stdin, QIODevice::ReadOnly))
            throw core::Exception(QStringLiteral("Não foi possível ler a entrada padrão."));
        statements = host::splitScript(QString::fromUtf8(input.readAll()));
    }

    db::Session &session = db::Session::defaultSession();
    db::Handle handle = host::openHostSession(session, path, login.login, login.rolePassword, login.company);
    QTextStream out(stdout);
    int status = 0;
    bool first = true;
    // The try block surrounds the loop, so the first failing statement ends the script and those
    // after it are not run.
    try {
        for (const QString &statement : statements) {
            const db::ResultSet result = db::execute(handle, statement, host::bindsFor(statement, binds));
            // A statement without rows leaves first as it is, so the blank line appears only
            // between two printed results.
            if (!result.hasRows)
                continue;
            if (!first)
                out << '\n';
            first = false;
            host::writeResult(out, result);
            out.flush();
        }
    } catch (const db::DatabaseError &e) {
        // Results already written must leave the buffer before the message goes to stderr, or the
        // two could appear out of order on a terminal.
        out.flush();
        QTextStream(stderr) << "kevra-host sql: " << host::userErrorMessage(e.oraCode(), e.text()) << '\n';
        status = 1;
    } catch (const core::Exception &e) {
        out.flush();
        QTextStream(stderr) << "kevra-host sql: " << e.message() << '\n';
        status = 1;
    }
    // Both handlers fall through to here, so the handle is also closed after a reported error.
    session.closeHandle(handle);
    return status;
}

const host::CommandRegistration registration {
    "sql", "BANCO [--user USUÁRIO] [--settings ARQUIVO] [--bind NOME=VALOR ...] [--bind-text NOME=VALOR ...] [COMANDO]",
    "executa comandos SQL (dialeto Oracle) numa sessão: o COMANDO dado, ou os da entrada padrão, cada um "
    "terminado por uma linha só com \"/\"; imprime cabeçalho e linhas separadas por tabulação",
    &runSql};

} // namespace
