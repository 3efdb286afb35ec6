// kevra-host init-db PATH [--demo | --synthetic PRODUCTS READS]

#include "command.h"
#include "demodata.h"
#include "hostdatabase.h"
#include "sqlitefile.h"

#include "core/convert.h"

#include <QFile>
#include <QTextStream>

namespace {

int toCount(const QString &text, const QString &what)
{
    int value = 0;
    if (!core::tryStrToInt(text, value) || value < 0)
        throw host::UsageError(QStringLiteral("%1 deve ser um número inteiro não negativo: %2").arg(what, text));
    return value;
}

int initDb(const QStringList &argv)
{
    QMap<QString, int> options = host::loginOptions();
    options.insert(QStringLiteral("--demo"), 0);
    options.insert(QStringLiteral("--synthetic"), 2);
    const host::Arguments arguments(argv, options);
    const QString path = arguments.positional(0, QStringLiteral("o caminho do banco (PATH)"));
    arguments.expectAtMost(1);
    const bool demo = arguments.has(QStringLiteral("--demo"));
    const bool synthetic = arguments.has(QStringLiteral("--synthetic"));
    if (demo && synthetic)
        throw host::UsageError(QStringLiteral("Use --demo ou --synthetic, não os dois."));
    int products = 0;
    int reads = 0;
    if (synthetic) {
        const QStringList values = arguments.values(QStringLiteral("--synthetic"));
        products = toCount(values.at(values.size() - 2), QStringLiteral("PRODUCTS"));
        reads = toCount(values.last(), QStringLiteral("READS"));
        if (products < 1)
            throw host::UsageError(QStringLiteral("PRODUCTS deve ser ao menos 1."));
    }

    // The role password always comes from the settings; the login from
    // --user/--password when given.
    const host::HostSettings settings = host::commandSettings(arguments);
    const host::CommandLogin login = host::resolveLogin(arguments);
    if (settings.rolePassword.isEmpty())
        throw host::UsageError(QStringLiteral("O arquivo de configuração %1 não traz a senha do papel KEVRA_USER em [Papel].").arg(settings.path));

    host::createHostDatabase(path, host::HostDatabaseSetup{login.login, settings.rolePassword});
    QTextStream out(stdout);
    try {
        if (demo || synthetic) {
            host::SqliteFile file(path);
            if (demo) {
                host::loadDemoData(file);
            } else {
                const host::SyntheticInventory inventory = host::generateSyntheticInventory(file, products, reads);
                out << "Inventário sintético " << inventory.inventario << ": " << inventory.products << " produtos, "
                    << inventory.reads << " leituras, " << inventory.boxes << " caixas.\n";
            }
        }
    } catch (...) {
        QFile::remove(path);
        throw;
    }
    out << "Banco criado: " << path << " (login " << login.login.userName << ")\n";
    return 0;
}

const host::CommandRegistration registration{
    "init-db", "PATH [--demo | --synthetic PRODUCTS READS] [--user U --password P] [--settings ARQUIVO]",
    "cria o banco do host: esquema e rotinas, o login e o papel KEVRA_USER; com --demo a planta de "
    "demonstração, com --synthetic um inventário sintético para medições",
    &initDb};

} // namespace
