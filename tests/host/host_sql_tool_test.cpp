// kevra-host init-db and sql, run as the built program; the script and
// output helpers and the settings file underneath them.

#include "host_fixture.h"
#include "hostprogram.h"
#include "testenv.h"

#include "host/demodata.h"
#include "host/hostdatabase.h"
#include "host/hostsettings.h"
#include "host/sqlitefile.h"
#include "host/sqlscript.h"

#include "core/datetime.h"
#include "core/errors.h"
#include "core/rolepassword.h"

#include <gtest/gtest.h>

#include <libpq-fe.h>

#include <unistd.h>

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <array>
#include <memory>
#include <vector>

using namespace hosttest;

namespace {

struct HostRun
{
    int status = -1;
    QString out;
    QString err;
};

QString program()
{
    return testenv::binaryDir() + QStringLiteral("/bin/kevra-host");
}

HostRun runHost(const QStringList &arguments, const QByteArray &input = {})
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("KEVRA_SETTINGS"));
    process.setProcessEnvironment(environment);
    process.start(program(), arguments);
    EXPECT_TRUE(process.waitForStarted()) << program().toStdString();
    process.write(input);
    process.closeWriteChannel();
    EXPECT_TRUE(process.waitForFinished(120000));
    HostRun run;
    run.status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.out = QString::fromUtf8(process.readAllStandardOutput());
    run.err = QString::fromUtf8(process.readAllStandardError());
    return run;
}

void writeFile(const QString &path, const QString &text, QFileDevice::Permissions permissions)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(text.toUtf8());
    file.close();
    ASSERT_TRUE(file.setPermissions(permissions));
}

const QFileDevice::Permissions kOwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

// One demo database per target for the whole suite, made by the first test
// that needs it: on a file with cheap password hashes through the library,
// so that each run of the program logs in quickly; on the PostgreSQL server
// by "kevra-host init-db URI --demo", as a user makes it.
class SqlTool : public ::testing::TestWithParam<Target>
{
protected:
    struct Demo
    {
        std::unique_ptr<testenv::PgScratchDatabase> server;
        QString location;
        QString settings;
        QString login;
        QString password;
        bool tried = false;
        HostRun init;
    };

    static void SetUpTestSuite() { s_dir = new QTemporaryDir; }
    static void TearDownTestSuite()
    {
        for (Demo &demo : s_demos)
            demo = Demo();
        delete s_dir;
        s_dir = nullptr;
    }

    void SetUp() override
    {
        if (!targetAvailable(GetParam()))
            GTEST_SKIP() << "no PostgreSQL server (scripts/with-pg-cluster sets KEVRA_TEST_PG_URI)";
        m_demo = &s_demos[size_t(GetParam())];
        if (!m_demo->tried) {
            m_demo->tried = true;
            makeDemo(GetParam(), *m_demo);
        }
        ASSERT_EQ(m_demo->init.status, 0) << m_demo->init.err.toStdString();
    }

    // A settings file for a login with a random role password.
    static QString writeSettings(const QString &name, const QString &login, const QString &password)
    {
        const QString path = s_dir->filePath(name);
        writeFile(path,
                  QStringLiteral("[Conexao]\nUSER NAME=%1\nPASSWORD=%2\nDEFAULT COMPANY=1\n[Papel]\nKEVRA_USER=%3\n")
                      .arg(login, password, randomPassword()),
                  kOwnerOnly);
        return path;
    }

    static void makeDemo(Target target, Demo &demo)
    {
        const QString name = target == Target::Sqlite ? QStringLiteral("sqlite") : QStringLiteral("pg");
        demo.login = fixtureLoginName(target);
        demo.password = randomPassword(14);
        demo.settings = writeSettings(name + QStringLiteral(".ini"), demo.login, demo.password);
        if (target == Target::PostgreSql) {
            demo.server = std::make_unique<testenv::PgScratchDatabase>();
            demo.location = demo.server->uri();
            demo.init = runHost({QStringLiteral("init-db"), demo.location, QStringLiteral("--demo"), QStringLiteral("--settings"), demo.settings});
            return;
        }
        demo.location = s_dir->filePath(QStringLiteral("demo.db"));
        try {
            const host::HostSettings settings = host::HostSettings::load(demo.settings);
            host::createHostDatabase(demo.location, host::HostDatabaseSetup {host::Login {demo.login, demo.password},
                                                                             settings.rolePassword, db::HashCost::Minimal});
            host::SqliteFile file(demo.location);
            host::loadDemoData(file);
            demo.init.status = 0;
        } catch (const std::exception &e) {
            demo.init.err = QString::fromUtf8(e.what());
        }
    }

    // A place for one more host database of the test's target.
    QString newLocation(const QString &name)
    {
        if (GetParam() == Target::Sqlite)
            return s_dir->filePath(name + QStringLiteral(".db"));
        m_extra.push_back(std::make_unique<testenv::PgScratchDatabase>());
        return m_extra.back()->uri();
    }

    HostRun sql(const QStringList &arguments, const QByteArray &input = {}) const
    {
        return runHost(QStringList {QStringLiteral("sql"), m_demo->location, QStringLiteral("--settings"), m_demo->settings} + arguments,
                       input);
    }

    static QTemporaryDir *s_dir;
    static std::array<Demo, 2> s_demos;
    Demo *m_demo = nullptr;
    std::vector<std::unique_ptr<testenv::PgScratchDatabase>> m_extra;
};

QTemporaryDir *SqlTool::s_dir = nullptr;
std::array<SqlTool::Demo, 2> SqlTool::s_demos;

} // namespace

TEST_P(SqlTool, PrintsHeaderAndTabSeparatedRows)
{
    const HostRun run = sql({QStringLiteral(
        "select id_inventario, data, data_base_estoque, situacao, observacao from kevra_pcp.inventario"
        " where id_inventario in (1, 5) order by id_inventario")});
    EXPECT_EQ(run.status, 0) << run.err.toStdString();
    EXPECT_EQ(run.out, QStringLiteral("ID_INVENTARIO\tDATA\tDATA_BASE_ESTOQUE\tSITUACAO\tOBSERVACAO\n"
                                      "1\t31/01/2026 00:00:00\t31/01/2026 18:00:00\t2\tInventário mensal de janeiro\n"
                                      "5\t14/03/2026 00:00:00\t\t2\tInventário rotativo sem data base\n"));
    EXPECT_TRUE(run.err.isEmpty());
}

TEST_P(SqlTool, NumbersHaveNoTrailingZeros)
{
    const HostRun run = sql({QStringLiteral("select 1.50 a, 0.1 + 0.2 b, 2.5 * 2 c, -0.125 d, 1234567.25 e from dual")});
    EXPECT_EQ(run.status, 0) << run.err.toStdString();
    EXPECT_EQ(run.out, QStringLiteral("A\tB\tC\tD\tE\n1.5\t0.3\t5\t-0.125\t1234567.25\n"));
}

TEST_P(SqlTool, StatementsFromStandardInputShareOneSessionAndTheBinds)
{
    const QByteArray script = "BEGIN KEVRA.PKG_KEVRA.SET_EMPRESA(:empresa); END;\n"
                              "/\n"
                              "select KEVRA.PKG_KEVRA.Get_Empresa EMPRESA from dual\n"
                              "/\n"
                              "select id_inventario\n"
                              "  from kevra_pcp.inventario\n"
                              " where id_inventario = :ID\n"
                              "/\n";
    const HostRun run = sql({QStringLiteral("--bind"), QStringLiteral("empresa=2"), QStringLiteral("--bind"), QStringLiteral("id=3")},
                            script);
    EXPECT_EQ(run.status, 0) << run.err.toStdString();
    EXPECT_EQ(run.out, QStringLiteral("EMPRESA\n2\n\nID_INVENTARIO\n3\n"));
}

// The demo plant's figures, the same on both targets.
TEST_P(SqlTool, DemoPlantFigures)
{
    const HostRun run = sql({QStringLiteral(
        "select (select count(*) from kevra_ven.produto) produtos,"
        " (select count(*) from kevra_pcp.lote_entrada) caixas,"
        " (select count(*) from kevra_pcp.inventario_contagem) leituras,"
        " (select round(sum(peso), 2) from kevra_pcp.lote_entrada) peso,"
        " (select count(*) from kevra_pcp.lote_entrada where peso is null) sem_peso,"
        " (select max(data_etiqueta) from kevra_pcp.lote_entrada) ultima_etiqueta"
        " from dual")});
    EXPECT_EQ(run.status, 0) << run.err.toStdString();
    static QString first;
    if (first.isEmpty())
        first = run.out;
    EXPECT_EQ(run.out, first) << "the other target gave\n"
                              << first.toStdString();
    EXPECT_TRUE(run.out.startsWith(QStringLiteral("PRODUTOS\tCAIXAS\tLEITURAS\tPESO\tSEM_PESO\tULTIMA_ETIQUETA\n36\t"))) << run.out.toStdString();
}

TEST_P(SqlTool, FailureGivesTheOracleMessageAndAnErrorStatus)
{
    const struct
    {
        QStringList arguments;
        QByteArray input;
        const char *out;
        const char *err;
    } cases[] = {
        {{QStringLiteral("select * from kevra_pcp.nao_existe")}, {}, "", "ORA-00942"},
        // The first statement's result is printed, the script stops at the failure.
        {{}, "select 1 um from dual\n/\nselect * from nada\n/\nselect 2 dois from dual\n/\n", "UM\n1\n", "ORA-00942"},
        {{QStringLiteral("select :faltando x from dual")}, {}, "", "ORA-01008"},
        {{QStringLiteral("--user"), m_demo->login, QStringLiteral("--password"), QStringLiteral("errada"), QStringLiteral("select 1 from dual")},
         {},
         "",
         "ORA-01017"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.err);
        const HostRun run = sql(c.arguments, c.input);
        EXPECT_NE(run.status, 0);
        EXPECT_EQ(run.out, QString::fromUtf8(c.out));
        EXPECT_TRUE(run.err.contains(QString::fromLatin1(c.err))) << run.err.toStdString();
    }
}

TEST_P(SqlTool, ExplicitLoginIsUsed)
{
    const HostRun run = sql({QStringLiteral("--user"), m_demo->login.toLower(), QStringLiteral("--password"), m_demo->password,
                             QStringLiteral("select user u from dual")});
    EXPECT_EQ(run.status, 0) << run.err.toStdString();
    EXPECT_EQ(run.out, QStringLiteral("U\n%1\n").arg(m_demo->login));
}

TEST_P(SqlTool, InitDbCreatesTheDemoDatabase)
{
    const QString location = newLocation(QStringLiteral("init"));
    const QString login = fixtureLoginName(GetParam());
    const QString settings = writeSettings(QStringLiteral("init.ini"), login, randomPassword(14));
    const HostRun init = runHost({QStringLiteral("init-db"), location, QStringLiteral("--demo"), QStringLiteral("--settings"), settings});
    ASSERT_EQ(init.status, 0) << init.err.toStdString();
    EXPECT_TRUE(init.out.contains(QStringLiteral("login ") + login)) << init.out.toStdString();
    const HostRun run = runHost({QStringLiteral("sql"), location, QStringLiteral("--settings"), settings,
                                 QStringLiteral("select situacao, count(*) n from kevra_pcp.inventario group by situacao order by 1")});
    EXPECT_EQ(run.status, 0) << run.err.toStdString();
    EXPECT_EQ(run.out, QStringLiteral("SITUACAO\tN\n0\t1\n1\t1\n2\t3\n3\t1\n"));
}

TEST_P(SqlTool, InitDbRefusesAnExistingDatabase)
{
    const bool server = GetParam() == Target::PostgreSql;
    const qint64 size = server ? 0 : QFileInfo(m_demo->location).size();
    const HostRun again = runHost({QStringLiteral("init-db"), m_demo->location, QStringLiteral("--settings"), m_demo->settings});
    EXPECT_NE(again.status, 0);
    EXPECT_TRUE(again.err.contains(server ? QStringLiteral("já tem os esquemas") : QStringLiteral("já existe"))) << again.err.toStdString();
    if (!server) {
        EXPECT_EQ(QFileInfo(m_demo->location).size(), size);
    }
    // Nothing of the existing plant was touched.
    const HostRun run = sql({QStringLiteral("select count(*) n from kevra_pcp.inventario")});
    EXPECT_EQ(run.out, QStringLiteral("N\n6\n")) << run.err.toStdString();
}

TEST_P(SqlTool, UsageErrors)
{
    EXPECT_EQ(runHost({}).status, 2);
    EXPECT_EQ(runHost({QStringLiteral("nao-existe")}).status, 2);
    EXPECT_EQ(runHost({QStringLiteral("sql")}).status, 2);
    EXPECT_EQ(runHost({QStringLiteral("init-db"), s_dir->filePath("x.db"), QStringLiteral("--synthetic"), QStringLiteral("10")}).status, 2);
    EXPECT_EQ(runHost({QStringLiteral("sql"), m_demo->location, QStringLiteral("--user"), m_demo->login}).status, 2);
}

INSTANTIATE_TEST_SUITE_P(BothServers, SqlTool, ::testing::ValuesIn(kTargets), targetName);

TEST(SqlToolSettings, InitDbRefusesAnOpenSettingsFile)
{
    QTemporaryDir dir;
    const QString open = dir.filePath(QStringLiteral("aberto.ini"));
    writeFile(open, QStringLiteral("[Papel]\nKEVRA_USER=%1\n").arg(randomPassword()),
              kOwnerOnly | QFileDevice::ReadGroup | QFileDevice::ReadOther);
    const QString path = dir.filePath(QStringLiteral("novo.db"));
    const HostRun refused = runHost({QStringLiteral("init-db"), path, QStringLiteral("--settings"), open});
    EXPECT_NE(refused.status, 0);
    EXPECT_TRUE(refused.err.contains(QStringLiteral("chmod 600"))) << refused.err.toStdString();
    EXPECT_FALSE(QFile::exists(path));
}

// init-db on the server needs a user that may create roles and schemas: one
// that may not is refused before anything is made, with the rights to give.
TEST(SqlToolServer, InitDbNamesTheRightsTheServerUserLacks)
{
    if (!testenv::PgScratchDatabase::available())
        GTEST_SKIP() << "no PostgreSQL server (scripts/with-pg-cluster sets KEVRA_TEST_PG_URI)";
    QTemporaryDir dir;
    const testenv::PgScratchDatabase server;
    const QString user = QStringLiteral("kevra_sem_direitos_%1").arg(::getpid());
    const QString password = randomPassword(20);
    ASSERT_TRUE(server.run(QStringLiteral("DROP ROLE IF EXISTS %1; CREATE ROLE %1 LOGIN PASSWORD '%2'").arg(user, password)));
    // The user's password where libpq looks for it, and nowhere else.
    const QString passFile = dir.filePath(QStringLiteral("pgpass"));
    writeFile(passFile, QStringLiteral("*:*:*:%1:%2\n").arg(user, password), kOwnerOnly);
    const QString uri = server.uriWithoutUser() + QStringLiteral("&user=") + user;
    const QString settings = dir.filePath(QStringLiteral("kevra.ini"));
    writeFile(settings,
              QStringLiteral("[Conexao]\nUSER NAME=%1\nPASSWORD=%2\n[Papel]\nKEVRA_USER=%3\n")
                  .arg(fixtureLoginName(Target::PostgreSql), randomPassword(14), randomPassword()),
              kOwnerOnly);

    const testenv::HostRun refused = testenv::runHost({QStringLiteral("init-db"), uri, QStringLiteral("--demo"), QStringLiteral("--settings"), settings},
                                                      {QStringLiteral("PGPASSFILE=") + passFile});
    EXPECT_EQ(refused.status, 1);
    EXPECT_TRUE(refused.err.contains(QStringLiteral("CREATEROLE"))) << refused.err.toStdString();
    EXPECT_TRUE(refused.err.contains(QStringLiteral("GRANT CREATE ON DATABASE"))) << refused.err.toStdString();
    EXPECT_FALSE(refused.err.contains(password));

    // Nothing was made.
    PGconn *admin = server.connectAsAdmin();
    ASSERT_NE(admin, nullptr);
    PGresult *schemas = PQexec(admin, "SELECT count(*) FROM pg_namespace WHERE nspname LIKE 'kevra%'");
    EXPECT_STREQ(PQgetvalue(schemas, 0, 0), "0");
    PQclear(schemas);
    PQfinish(admin);
    server.run(QStringLiteral("DROP ROLE IF EXISTS %1").arg(user));
}

// A server address is refused, before any connection, when it carries a
// password or cannot be read; the password is not repeated.
TEST(SqlToolUsage, ServerAddressesWithPasswordsAreRefused)
{
    const struct
    {
        const char *command;
        const char *uri;
        const char *err;
    } cases[] = {
        {"sql", "postgresql://estoque:Segredo123@localhost/kevra", "não pode trazer senha"},
        {"init-db", "postgresql:///kevra?host=/tmp&password=Segredo123", "não pode trazer senha"},
        {"print", "postgres://estoque:Segredo123@servidor:5432/kevra", "não pode trazer senha"},
        {"run", "postgresql://servidor/kevra?senha=Segredo123", "Endereço de servidor PostgreSQL inválido"},
        {"sql", "postgresql://[::1/kevra", "Endereço de servidor PostgreSQL inválido"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.uri);
        QStringList arguments {QString::fromLatin1(c.command), QString::fromLatin1(c.uri)};
        if (qstrcmp(c.command, "print") == 0)
            arguments << QStringLiteral("--inventario") << QStringLiteral("1") << QStringLiteral("--pdf") << QStringLiteral("x.pdf");
        const HostRun run = runHost(arguments);
        EXPECT_EQ(run.status, 1);
        EXPECT_TRUE(run.err.contains(QString::fromUtf8(c.err))) << run.err.toStdString();
        EXPECT_FALSE(run.err.contains(QStringLiteral("Segredo123"))) << run.err.toStdString();
    }
}

TEST(SqlScript, SplitsAtSlashLines)
{
    EXPECT_EQ(host::splitScript(QStringLiteral("select 1 from dual\n/\n\n/\nselect 2\nfrom dual\n  /  \r\nselect 3 from dual")),
              (QStringList {"select 1 from dual", "select 2\nfrom dual", "select 3 from dual"}));
    EXPECT_EQ(host::splitScript(QStringLiteral("select 4/2 x from dual\n/\n")), QStringList {"select 4/2 x from dual"});
    EXPECT_TRUE(host::splitScript(QStringLiteral("\n  \n/\n")).isEmpty());
}

TEST(SqlScript, BindValuesByTheirLook)
{
    const struct
    {
        const char *argument;
        bool asText;
        QVariant value;
    } cases[] = {
        {"id=10", false, 10.0},
        {":ID=-2.5", false, -2.5},
        {"nome=PICANHA", false, QStringLiteral("PICANHA")},
        {"data=10/03/2026", false, QDateTime(QDate(2026, 3, 10), QTime(0, 0))},
        {"data=10/03/2026 14:05:06", false, QDateTime(QDate(2026, 3, 10), QTime(14, 5, 6))},
        {"codigo=0101", true, QStringLiteral("0101")},
        {"vazio=", false, QString()},
        {"expr=a=b", false, QStringLiteral("a=b")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.argument);
        const db::BindValue bind = host::parseBind(QString::fromLatin1(c.argument), c.asText);
        EXPECT_EQ(bind.first, QString::fromLatin1(c.argument).section(QLatin1Char('='), 0, 0).remove(QLatin1Char(':')));
        EXPECT_EQ(bind.second.typeId(), c.value.typeId());
        EXPECT_EQ(bind.second, c.value);
    }
    EXPECT_THROW(host::parseBind(QStringLiteral("=1")), core::Exception);
    EXPECT_THROW(host::parseBind(QStringLiteral("semvalor")), core::Exception);
}

TEST(SqlScript, FormatsValues)
{
    EXPECT_EQ(host::formatValue(QVariant(), db::FieldType::Float), QString());
    EXPECT_EQ(host::formatValue(2.0, db::FieldType::Float), QStringLiteral("2"));
    EXPECT_EQ(host::formatValue(-0.0, db::FieldType::Float), QStringLiteral("0"));
    EXPECT_EQ(host::formatValue(95.25, db::FieldType::Float), QStringLiteral("95.25"));
    EXPECT_EQ(host::formatValue(199.11 - 192.21 - 13.8, db::FieldType::Float), QStringLiteral("-6.9"));
    EXPECT_EQ(host::formatValue(0.1 + 0.2 - 0.3, db::FieldType::Float), QStringLiteral("0"));
    EXPECT_EQ(host::formatValue(1e20, db::FieldType::Float), QStringLiteral("1e+20"));
    EXPECT_EQ(host::formatValue(core::encodeDateTime(2026, 3, 10, 23, 59, 58), db::FieldType::DateTime),
              QStringLiteral("10/03/2026 23:59:58"));
    EXPECT_EQ(host::formatValue(core::encodeDate(2026, 3, 10) + 0.99998, db::FieldType::DateTime),
              QStringLiteral("10/03/2026 23:59:58"));
    EXPECT_EQ(host::formatValue(QStringLiteral("a\tb\nc\\d"), db::FieldType::String), QStringLiteral("a\\tb\\nc\\\\d"));
}

TEST(HostSettingsFile, ReadsTheLoginAndRefusesOpenFiles)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("kevra.ini"));
    const QString role = randomPassword();
    writeFile(path, QStringLiteral("; comentário\n[Conexao]\nUSER NAME = OPERADOR\nPASSWORD=s=1\nDEFAULT COMPANY=3\n\n[Papel]\nKEVRA_USER=%1\n").arg(role),
              kOwnerOnly);
    const host::HostSettings settings = host::HostSettings::load(path);
    EXPECT_EQ(settings.login.userName, QStringLiteral("OPERADOR"));
    EXPECT_EQ(settings.login.password, QStringLiteral("s=1"));
    EXPECT_EQ(settings.defaultCompany, 3);
    EXPECT_EQ(settings.rolePassword, role);

    QFile::setPermissions(path, kOwnerOnly | QFileDevice::ReadOther);
    EXPECT_THROW(host::HostSettings::load(path), core::Exception);
    QFile::setPermissions(path, kOwnerOnly | QFileDevice::ReadGroup);
    EXPECT_THROW(host::HostSettings::load(path), core::Exception);
    EXPECT_THROW(host::HostSettings::load(dir.filePath(QStringLiteral("nada.ini"))), core::Exception);

    // A role password the host would not have made.
    writeFile(path, QStringLiteral("[Papel]\nKEVRA_USER=curta\n"), kOwnerOnly);
    try {
        host::HostSettings::load(path);
        FAIL() << "accepted";
    } catch (const core::Exception &e) {
        EXPECT_FALSE(e.message().contains(QStringLiteral("curta")));
    }
}

TEST(HostSettingsFile, TheDemoSettingsAreUsable)
{
    // The build copies the demo settings template where an installed tree has it, owner-only.
    const QString path = testenv::binaryDir() + QStringLiteral("/share/kevra/kevra-demo.ini");
    EXPECT_EQ(QFileInfo(path).permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther), QFileDevice::Permissions());
    const host::HostSettings settings = host::HostSettings::load(path);
    EXPECT_FALSE(settings.login.userName.isEmpty());
    EXPECT_FALSE(settings.login.password.isEmpty());
    EXPECT_TRUE(core::isValidRolePassword(settings.rolePassword));
}
