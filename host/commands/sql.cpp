// kevra-host sql PATH [--user U --password P] [--bind NAME=VALUE ...] [STATEMENT]

#include "command.h"
#include "hostdatabase.h"
#include "sqlscript.h"

#include "db/catalog.h"
#include "db/errors.h"
#include "db/gateway.h"

#include <QFile>
#include <QTextStream>

#include <cstdio>

namespace {

int runSql(const QStringList &argv)
{
    QMap<QString, int> options = host::loginOptions();
    options.insert(QStringLiteral("--bind"), 1);
    options.insert(QStringLiteral("--bind-text"), 1);
    const host::Arguments arguments(argv, options);
    const QString path = arguments.positional(0, QStringLiteral("o caminho do banco (PATH)"));
    arguments.expectAtMost(2);

    std::vector<db::BindValue> binds;
    for (const QString &bind : arguments.values(QStringLiteral("--bind")))
        binds.push_back(host::parseBind(bind));
    for (const QString &bind : arguments.values(QStringLiteral("--bind-text")))
        binds.push_back(host::parseBind(bind, true));

    QStringList statements;
    if (arguments.positional().size() > 1) {
        statements << arguments.positional().at(1);
    } else {
        QFile input;
        if (!input.open(stdin, QIODevice::ReadOnly))
            throw core::Exception(QStringLiteral("Não foi possível ler a entrada padrão."));
        statements = host::splitScript(QString::fromUtf8(input.readAll()));
    }

    const host::CommandLogin login = host::resolveLogin(arguments);
    if (!QFile::exists(path))
        throw core::Exception(QStringLiteral("Banco não encontrado: %1").arg(path));

    db::Session &session = db::Session::defaultSession();
    db::Handle handle = host::openHostSession(session, path, login.login, login.rolePassword, login.company);
    QTextStream out(stdout);
    int status = 0;
    bool first = true;
    try {
        for (const QString &statement : statements) {
            const db::ResultSet result = db::execute(handle, statement, host::bindsFor(statement, binds));
            if (!result.hasRows)
                continue;
            if (!first)
                out << '\n';
            first = false;
            host::writeResult(out, result);
            out.flush();
        }
    } catch (const core::Exception &e) {
        out.flush();
        QTextStream(stderr) << e.message() << '\n';
        status = 1;
    }
    session.closeHandle(handle);
    return status;
}

const host::CommandRegistration registration{
    "sql", "PATH [--user U --password P] [--bind NOME=VALOR ...] [--bind-text NOME=VALOR ...] [COMANDO]",
    "executa comandos SQL (dialeto Oracle) numa sessão: o COMANDO dado, ou os da entrada padrão, cada um "
    "terminado por uma linha só com \"/\"; imprime cabeçalho e linhas separadas por tabulação",
    &runSql};

} // namespace
