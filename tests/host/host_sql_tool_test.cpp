// kevra-host init-db and sql, run as the built program; the script and
// output helpers and the settings file underneath them.

#include "host_fixture.h"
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

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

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

// One demo database for the whole suite, made with cheap password hashes
// so that each run of the program logs in quickly.
class SqlTool : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        s_dir = new QTemporaryDir;
        s_password = randomPassword(14);
        const QString rolePassword = randomPassword();
        s_settings = s_dir->filePath(QStringLiteral("kevra.ini"));
        writeFile(s_settings,
                  QStringLiteral("[Conexao]\nUSER NAME=ESTOQUE\nPASSWORD=%1\nDEFAULT COMPANY=1\n[Papel]\nKEVRA_USER=%2\n")
                      .arg(s_password, rolePassword),
                  kOwnerOnly);
        s_path = s_dir->filePath(QStringLiteral("demo.db"));
        try {
            host::createHostDatabase(s_path, host::HostDatabaseSetup {host::Login {QStringLiteral("ESTOQUE"), s_password},
                                                                      rolePassword, db::HashCost::Minimal});
            host::SqliteFile file(s_path);
            host::loadDemoData(file);
            s_init.status = 0;
        } catch (const std::exception &e) {
            s_init.err = QString::fromUtf8(e.what());
        }
    }
    static void TearDownTestSuite()
    {
        delete s_dir;
        s_dir = nullptr;
    }

    void SetUp() override { ASSERT_EQ(s_init.status, 0) << s_init.err.toStdString(); }

    static HostRun sql(const QStringList &arguments, const QByteArray &input = {})
    {
        return runHost(QStringList {QStringLiteral("sql"), s_path, QStringLiteral("--settings"), s_settings} + arguments, input);
    }

    static QTemporaryDir *s_dir;
    static QString s_password;
    static QString s_settings;
    static QString s_path;
    static HostRun s_init;
};

QTemporaryDir *SqlTool::s_dir = nullptr;
QString SqlTool::s_password;
QString SqlTool::s_settings;
QString SqlTool::s_path;
HostRun SqlTool::s_init;

} // namespace

TEST_F(SqlTool, PrintsHeaderAndTabSeparatedRows)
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

TEST_F(SqlTool, NumbersHaveNoTrailingZeros)
{
    const HostRun run = sql({QStringLiteral("select 1.50 a, 0.1 + 0.2 b, 2.5 * 2 c, -0.125 d, 1234567.25 e from dual")});
    EXPECT_EQ(run.status, 0) << run.err.toStdString();
    EXPECT_EQ(run.out, QStringLiteral("A\tB\tC\tD\tE\n1.5\t0.3\t5\t-0.125\t1234567.25\n"));
}

TEST_F(SqlTool, StatementsFromStandardInputShareOneSessionAndTheBinds)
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

TEST_F(SqlTool, FailureGivesTheOracleMessageAndAnErrorStatus)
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
        {{QStringLiteral("--user"), QStringLiteral("ESTOQUE"), QStringLiteral("--password"), QStringLiteral("errada"),
          QStringLiteral("select 1 from dual")},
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

TEST_F(SqlTool, ExplicitLoginIsUsed)
{
    const HostRun run = sql({QStringLiteral("--user"), QStringLiteral("estoque"), QStringLiteral("--password"), s_password,
                             QStringLiteral("select user u from dual")});
    EXPECT_EQ(run.status, 0) << run.err.toStdString();
    EXPECT_EQ(run.out, QStringLiteral("U\nESTOQUE\n"));
}

TEST_F(SqlTool, InitDbCreatesTheDemoDatabase)
{
    const QString path = s_dir->filePath(QStringLiteral("init.db"));
    const HostRun init = runHost({QStringLiteral("init-db"), path, QStringLiteral("--demo"), QStringLiteral("--settings"), s_settings});
    ASSERT_EQ(init.status, 0) << init.err.toStdString();
    EXPECT_TRUE(init.out.contains(QStringLiteral("login ESTOQUE")));
    const HostRun run = runHost({QStringLiteral("sql"), path, QStringLiteral("--settings"), s_settings,
                                 QStringLiteral("select situacao, count(*) n from kevra_pcp.inventario group by situacao order by 1")});
    EXPECT_EQ(run.status, 0) << run.err.toStdString();
    EXPECT_EQ(run.out, QStringLiteral("SITUACAO\tN\n0\t1\n1\t1\n2\t3\n3\t1\n"));
}

TEST_F(SqlTool, InitDbRefusesAnExistingFileAndAnOpenSettingsFile)
{
    const qint64 size = QFileInfo(s_path).size();
    const HostRun again = runHost({QStringLiteral("init-db"), s_path, QStringLiteral("--settings"), s_settings});
    EXPECT_NE(again.status, 0);
    EXPECT_TRUE(again.err.contains(QStringLiteral("já existe"))) << again.err.toStdString();
    EXPECT_EQ(QFileInfo(s_path).size(), size);

    const QString open = s_dir->filePath(QStringLiteral("aberto.ini"));
    writeFile(open, QStringLiteral("[Papel]\nKEVRA_USER=%1\n").arg(randomPassword()),
              kOwnerOnly | QFileDevice::ReadGroup | QFileDevice::ReadOther);
    const QString path = s_dir->filePath(QStringLiteral("novo.db"));
    const HostRun refused = runHost({QStringLiteral("init-db"), path, QStringLiteral("--settings"), open});
    EXPECT_NE(refused.status, 0);
    EXPECT_TRUE(refused.err.contains(QStringLiteral("chmod 600"))) << refused.err.toStdString();
    EXPECT_FALSE(QFile::exists(path));
}

TEST_F(SqlTool, UsageErrors)
{
    EXPECT_EQ(runHost({}).status, 2);
    EXPECT_EQ(runHost({QStringLiteral("nao-existe")}).status, 2);
    EXPECT_EQ(runHost({QStringLiteral("sql")}).status, 2);
    EXPECT_EQ(runHost({QStringLiteral("init-db"), s_dir->filePath("x.db"), QStringLiteral("--synthetic"), QStringLiteral("10")}).status, 2);
    EXPECT_EQ(runHost({QStringLiteral("sql"), s_path, QStringLiteral("--user"), QStringLiteral("ESTOQUE")}).status, 2);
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
