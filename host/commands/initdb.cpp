// kevra-host init-db PATH|URI [--demo | --synthetic PRODUCTS READS]

#include "command.h"
#include "demodata.h"
#include "groupaccess.h"
#include "hostdatabase.h"
#include "installpaths.h"
#include "password.h"
#include "pgconnection.h"
#include "progress.h"
#include "serverlocation.h"
#include "settingslocation.h"
#include "sqlitefile.h"

#include "core/convert.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace {

int toCount(const QString &text, const QString &what)
{
    int value = 0;
    if (!core::tryStrToInt(text, value) || value < 0)
        throw host::UsageError(QStringLiteral("%1 deve ser um número inteiro não negativo: %2").arg(what, text));
    return value;
}

// Shows text on the progress line and keeps its time moving while work runs
// on this thread (the synthetic generator reports nothing on its own).
class Ticker
{
public:
    Ticker(host::ProgressLine &line, const QString &text)
    {
        line.show(text);
        line.startTicking();
    }
};

int initDb(const QStringList &argv)
{
    host::OptionList options = host::loginOptions();
    options << host::OptionSpec {QStringLiteral("demo"), QString(),
                                 QStringLiteral("carrega a planta de demonstração (sem configuração, grava antes a de demonstração em "
                                                "$XDG_CONFIG_HOME/kevra/kevra.ini)")}
            << host::OptionSpec {QStringLiteral("synthetic"), QString(),
                                 QStringLiteral("carrega um inventário sintético de PRODUTOS produtos e LEITURAS leituras")}
            << host::OptionSpec {QStringLiteral("grupo"), QStringLiteral("GRUPO"),
                                 QStringLiteral("banco compartilhado pelos membros do GRUPO: a pasta fica do grupo "
                                                "(modo 2770) e o banco e seus arquivos WAL e SHM com modo 660")}
            << host::OptionSpec {QStringLiteral("quiet"), QString(), QStringLiteral("não mostra o andamento no terminal")};
    const host::Arguments arguments(argv, options);
    const QString path = arguments.positional(0, QStringLiteral("o banco (BANCO: caminho do arquivo ou endereço postgresql://)"));
    const bool server = host::isServerUri(path);
    const bool demo = arguments.has(QStringLiteral("--demo"));
    const bool synthetic = arguments.has(QStringLiteral("--synthetic"));
    if (demo && synthetic)
        throw host::UsageError(QStringLiteral("Use --demo ou --synthetic, não os dois."));
    int products = 0;
    int reads = 0;
    if (synthetic) {
        products = toCount(arguments.positional(1, QStringLiteral("o número de produtos (PRODUTOS) de --synthetic")),
                           QStringLiteral("PRODUTOS"));
        reads = toCount(arguments.positional(2, QStringLiteral("o número de leituras (LEITURAS) de --synthetic")),
                        QStringLiteral("LEITURAS"));
        if (products < 1)
            throw host::UsageError(QStringLiteral("PRODUTOS deve ser ao menos 1."));
        arguments.expectAtMost(3);
    } else {
        arguments.expectAtMost(1);
    }

    const std::optional<QString> groupOption = arguments.value(QStringLiteral("--grupo"));
    if (groupOption && server)
        throw host::UsageError(QStringLiteral("--grupo vale para um arquivo de banco; num servidor PostgreSQL os direitos são dados por papéis."));
    std::optional<gid_t> group;
    if (groupOption) {
        group = host::groupForSharing(*groupOption);
        host::prepareGroupFolder(QFileInfo(path).absolutePath(), *group);
    }
    if (server) {
        host::checkServerUri(path);
    } else {
        const QFileInfo target(path);
        if (!target.absoluteDir().exists())
            throw core::Exception(QStringLiteral("A pasta do banco não existe: %1").arg(target.absolutePath()));
        if (target.exists() || target.isSymLink())
            throw core::Exception(QStringLiteral("O arquivo %1 já existe; escolha outro caminho ou remova-o antes.").arg(path));
    }

    QTextStream out(stdout);
    // With no settings anywhere, the demo brings its own into the user's
    // settings folder, so that every later command finds it.
    // A system file this user cannot use does not stand in the way.
    const QString found = host::findSettingsFile(std::nullopt);
    const bool noSettings = found.isEmpty() || (found == host::systemSettingsPath() && !host::usableSettingsFile(found));
    if (demo && !arguments.has(QStringLiteral("--settings")) && noSettings && host::installDemoSettings(host::demoSettingsTemplatePath()))
        out << "Configuração de demonstração gravada em " << host::userSettingsPath() << '\n';

    // The role password always comes from the settings; the login from
    // --user and its password when given.
    host::HostSettings settings = host::commandSettings(arguments);
    const host::CommandLogin login = host::resolveLogin(arguments);
    if (settings.rolePassword.isEmpty())
        throw host::UsageError(QStringLiteral("O arquivo de configuração %1 não traz a senha do papel KEVRA_USER em [Papel].").arg(settings.path));

    host::ProgressLine progress(host::showProgress(arguments));
    // The database holds the password hashes: closed to others, and to the
    // group unless it is the group's.
    const host::OwnerOnlyFiles ownerOnly(group.has_value());
    {
        const Ticker ticker(progress, QStringLiteral("Criando o banco %1").arg(path));
        host::createHostDatabase(path, host::HostDatabaseSetup {login.login, settings.rolePassword});
    }
    host::wipe(settings.rolePassword);
    host::wipe(settings.login.password);
    // Loads the data into the file or the server's database, the same
    // generator either way.
    const auto load = [&](auto &target) {
        if (demo) {
            const Ticker ticker(progress, QStringLiteral("Carregando a planta de demonstração"));
            host::loadDemoData(target);
        } else if (synthetic) {
            host::SyntheticInventory inventory;
            {
                const Ticker ticker(progress, QStringLiteral("Gerando o inventário sintético: %1 produtos, %2 leituras")
                                                  .arg(products)
                                                  .arg(reads));
                inventory = host::generateSyntheticInventory(target, products, reads);
            }
            progress.finish();
            out << "Inventário sintético " << inventory.inventario << ": " << inventory.products << " produtos, "
                << inventory.reads << " leituras, " << inventory.boxes << " caixas.\n";
        }
    };
    if (server) {
        if (demo || synthetic) {
            host::PgConnection connection(path);
            try {
                load(connection);
                // Tables loaded in bulk have no statistics until autovacuum
                // comes round; until then the planner guesses a handful of
                // rows and reads the reads' tables through for each run of
                // boxes. The loaded tables are analysed at once.
                const Ticker ticker(progress, QStringLiteral("Atualizando as estatísticas do servidor"));
                connection.exec(QStringLiteral(
                    "DO $$ DECLARE t record; BEGIN"
                    " FOR t IN SELECT schemaname, tablename FROM pg_tables"
                    " WHERE tableowner = current_user AND schemaname LIKE 'kevra%' LOOP"
                    " EXECUTE format('ANALYZE %I.%I', t.schemaname, t.tablename);"
                    " END LOOP; END $$"));
            } catch (...) {
                // Nothing half made stays: the database is empty again.
                host::dropHostSchemas(connection);
                throw;
            }
        }
    } else {
        try {
            if (demo || synthetic) {
                host::SqliteFile file(path);
                load(file);
            }
        } catch (...) {
            QFile::remove(path);
            throw;
        }
    }
    if (group) {
        for (const QString &file : {path, path + QStringLiteral("-wal"), path + QStringLiteral("-shm")})
            host::shareFileWithGroup(file, *group);
    }
    progress.finish();
    out << "Banco criado: " << path << " (login " << login.login.userName << ")\n";
    return 0;
}

const host::CommandRegistration registration {
    "init-db", "BANCO [--demo | --synthetic PRODUTOS LEITURAS] [--grupo GRUPO] [--user USUÁRIO] [--settings ARQUIVO] [--quiet]",
    "cria o banco do host (arquivo só do dono, ou num banco vazio de um servidor PostgreSQL, dado por um endereço "
    "postgresql:// cujo usuário tenha CREATEROLE e CREATE no banco): esquemas e rotinas, o login e o papel KEVRA_USER; "
    "com --demo a planta de demonstração, com --synthetic um inventário sintético para medições",
    &initDb};

} // namespace
