// kevra-host as a user meets it on the command line: help, version, exit
// codes, clear words before any work starts, passwords kept off the
// command line and out of core dumps, owner-only files.

#include "host_fixture.h"

#include "host/sqlitefile.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <sys/stat.h>

using namespace hosttest;

namespace {

struct Outcome
{
    int status = -1;
    QString out;
    QString err;
};

// Beside the test in the build's bin/ (also when the test is run by hand).
QString program()
{
    return QFileInfo(QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath()).absolutePath() + QStringLiteral("/kevra-host");
}

mode_t modeOf(const QString &path)
{
    struct stat info
    {
    };
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return 0;
    return info.st_mode & 07777;
}

class CommandLine : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        s_database = createFixtureDatabase().release();
        // An inventory with no lines: a copy of inventory 10's header.
        host::SqliteFile file(s_database->path);
        file.exec(QStringLiteral(
            "INSERT INTO KEVRA_PCP__INVENTARIO (ID_INVENTARIO, DATA, DATA_INICIO_CONTAGEM, DATA_FIM_CONTAGEM, SITUACAO, "
            "CODIGO_ALMOXARIFADO, DATA_BASE_ESTOQUE, CODIGO_EMPRESA, OBSERVACAO) SELECT 77, DATA, DATA_INICIO_CONTAGEM, "
            "DATA_FIM_CONTAGEM, SITUACAO, CODIGO_ALMOXARIFADO, DATA_BASE_ESTOQUE, CODIGO_EMPRESA, OBSERVACAO "
            "FROM KEVRA_PCP__INVENTARIO WHERE ID_INVENTARIO = 10"));
        s_settings = new QString(s_database->dir.filePath(QStringLiteral("kevra.ini")));
        QFile settings(*s_settings);
        ASSERT_TRUE(settings.open(QIODevice::WriteOnly));
        settings.write(QStringLiteral("[Conexao]\nUSER NAME=%1\nPASSWORD=%2\n[Papel]\nKEVRA_USER=%3\n")
                           .arg(s_database->login.userName, s_database->login.password, s_database->rolePassword)
                           .toUtf8());
        settings.close();
        ::chmod(QFile::encodeName(*s_settings).constData(), 0600);
    }

    static void TearDownTestSuite()
    {
        delete s_settings;
        delete s_database;
    }

    // Runs kevra-host with no settings of the user's own, no display.
    static Outcome run(const QStringList &arguments, const QMap<QString, QString> &variables = {},
                       const QByteArray &input = {}, qint64 *pid = nullptr)
    {
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (const char *name : {"KEVRA_SETTINGS", "KEVRA_PASSWORD", "KEVRA_MODULE", "KEVRA_MODULE_SETTINGS", "DISPLAY",
                                 "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
            environment.remove(QString::fromLatin1(name));
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), s_database->dir.filePath(QStringLiteral("xdg")));
        for (auto it = variables.cbegin(); it != variables.cend(); ++it)
            environment.insert(it.key(), it.value());
        process.setProcessEnvironment(environment);
        process.start(program(), arguments);
        EXPECT_TRUE(process.waitForStarted());
        if (pid)
            *pid = process.processId();
        process.write(input);
        process.closeWriteChannel();
        Outcome outcome;
        if (!process.waitForFinished(120000)) {
            process.kill();
            process.waitForFinished();
            ADD_FAILURE() << "did not finish: " << arguments.join(u' ').toStdString();
            return outcome;
        }
        outcome.status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
        outcome.out = QString::fromUtf8(process.readAllStandardOutput());
        outcome.err = QString::fromUtf8(process.readAllStandardError());
        return outcome;
    }

    // The command, the suite's settings, the rest.
    static QStringList withSettings(const QStringList &arguments)
    {
        return arguments.mid(0, 1) + QStringList {QStringLiteral("--settings"), *s_settings} + arguments.mid(1);
    }

    static FixtureDatabase *s_database;
    static QString *s_settings;
};

FixtureDatabase *CommandLine::s_database = nullptr;
QString *CommandLine::s_settings = nullptr;

TEST_F(CommandLine, VersionAndHelpAnswerAndSucceed)
{
    const Outcome version = run({QStringLiteral("--version")});
    EXPECT_EQ(version.status, 0);
    EXPECT_TRUE(version.out.startsWith(QStringLiteral("kevra-host 1."))) << version.out.toStdString();

    for (const char *command : {"print", "init-db", "sql", "run"}) {
        for (const char *help : {"--help", "-h"}) {
            SCOPED_TRACE(std::string(command) + " " + help);
            const Outcome outcome = run({QString::fromLatin1(command), QString::fromLatin1(help)});
            EXPECT_EQ(outcome.status, 0);
            EXPECT_TRUE(outcome.out.startsWith(QStringLiteral("Uso: kevra-host %1 ").arg(QLatin1String(command))));
            EXPECT_TRUE(outcome.out.contains(QStringLiteral("Códigos de saída: 0 concluído, 1 falha, 2 uso incorreto.")));
            EXPECT_TRUE(outcome.out.contains(QStringLiteral("--settings ARQUIVO")));
            EXPECT_TRUE(outcome.err.isEmpty()) << outcome.err.toStdString();
        }
    }
    const Outcome general = run({QStringLiteral("--help")});
    EXPECT_EQ(general.status, 0);
    EXPECT_TRUE(general.out.contains(QStringLiteral("Códigos de saída")));
}

TEST_F(CommandLine, WrongUseSaysWhatIsWrongInPortugueseWithStatus2)
{
    const QString db = s_database->path;
    const struct
    {
        QStringList arguments;
        const char *message;
    } cases[] = {
        {{QStringLiteral("print"), db, QStringLiteral("--nada")}, "kevra-host print: Opção desconhecida: --nada"},
        {{QStringLiteral("print"), db, QStringLiteral("--inventario")}, "kevra-host print: A opção --inventario pede um valor."},
        {{QStringLiteral("print"), db, QStringLiteral("--detalhes=sim")}, "kevra-host print: A opção --detalhes não leva valor."},
        {{QStringLiteral("print"), db, QStringLiteral("--inventario"), QStringLiteral("1"), QStringLiteral("--pdf"),
          QStringLiteral("x.pdf"), QStringLiteral("--language"), QStringLiteral("9")},
         "kevra-host print: --language deve ser 1 (português), 2 (espanhol) ou 3 (inglês): 9"},
        {{QStringLiteral("run"), db, QStringLiteral("--language"), QStringLiteral("alemão")},
         "kevra-host run: --language deve ser 1 (português), 2 (espanhol) ou 3 (inglês): alemão"},
        {{QStringLiteral("sql"), db, QStringLiteral("--user"), QStringLiteral("ESTOQUE"), QStringLiteral("select 1 from dual")},
         "kevra-host sql: Informe a senha de ESTOQUE"},
        {{QStringLiteral("sql"), db, QStringLiteral("--password-file"), QStringLiteral("/dev/null")},
         "kevra-host sql: Informe --user junto com a senha."},
        {{QStringLiteral("init-db"), QStringLiteral("x.db"), QStringLiteral("--synthetic"), QStringLiteral("10")},
         "kevra-host init-db: Falta o número de leituras"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.message);
        const Outcome outcome = run(withSettings(c.arguments));
        EXPECT_EQ(outcome.status, 2);
        EXPECT_TRUE(outcome.err.startsWith(QString::fromUtf8(c.message))) << outcome.err.toStdString();
        EXPECT_TRUE(outcome.err.contains(QStringLiteral("--help"))) << outcome.err.toStdString();
    }
}

TEST_F(CommandLine, BadDatabasesAndNoDisplayAreRefusedBeforeAnyWork)
{
    QTemporaryDir dir;
    const QString empty = dir.filePath(QStringLiteral("vazio.db"));
    QFile(empty).open(QIODevice::WriteOnly);
    const QString text = dir.filePath(QStringLiteral("texto.db"));
    {
        QFile file(text);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("isto não é um banco, é um texto qualquer\n");
    }
    const struct
    {
        QStringList arguments;
        QString message;
    } cases[] = {
        {{QStringLiteral("sql"), dir.filePath(QStringLiteral("nao/existe/x.db")), QStringLiteral("select 1 from dual")},
         QStringLiteral("kevra-host sql: A pasta do banco não existe: %1").arg(dir.filePath(QStringLiteral("nao/existe")))},
        {{QStringLiteral("sql"), dir.filePath(QStringLiteral("x.db")), QStringLiteral("select 1 from dual")},
         QStringLiteral("kevra-host sql: Banco não encontrado: %1").arg(dir.filePath(QStringLiteral("x.db")))},
        {{QStringLiteral("sql"), dir.path(), QStringLiteral("select 1 from dual")},
         QStringLiteral("kevra-host sql: %1 é uma pasta, não um banco.").arg(dir.path())},
        {{QStringLiteral("sql"), empty, QStringLiteral("select 1 from dual")},
         QStringLiteral("kevra-host sql: O arquivo %1 está vazio, não é um banco.").arg(empty)},
        {{QStringLiteral("print"), text, QStringLiteral("--inventario"), QStringLiteral("1"), QStringLiteral("--pdf"),
          dir.filePath(QStringLiteral("x.pdf"))},
         QStringLiteral("kevra-host print: O arquivo %1 não é um banco do kevra-host (SQLite).").arg(text)},
        {{QStringLiteral("init-db"), dir.filePath(QStringLiteral("nao/existe/x.db"))},
         QStringLiteral("kevra-host init-db: A pasta do banco não existe: %1").arg(dir.filePath(QStringLiteral("nao/existe")))},
        {{QStringLiteral("run"), s_database->path},
         QStringLiteral("kevra-host run: Não há tela para abrir a janela")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.message.toStdString());
        const Outcome outcome = run(withSettings(c.arguments));
        EXPECT_EQ(outcome.status, 1);
        EXPECT_TRUE(outcome.err.startsWith(c.message)) << outcome.err.toStdString();
        EXPECT_FALSE(outcome.err.contains(QStringLiteral("Reinstalling"))) << outcome.err.toStdString();
    }
    // A display that is named but does not answer (a closed remote session,
    // a forwarded X of a session that is gone) is said in words too.
    const QString nobody = dir.filePath(QStringLiteral("ninguem"));
    const struct
    {
        const char *variable;
        QString value;
    } unreachable[] = {{"DISPLAY", QStringLiteral(":97")}, {"WAYLAND_DISPLAY", nobody}};
    for (const auto &u : unreachable) {
        SCOPED_TRACE(u.variable);
        const Outcome outcome = run(withSettings({QStringLiteral("run"), s_database->path}),
                                    {{QString::fromLatin1(u.variable), u.value}});
        EXPECT_EQ(outcome.status, 1) << outcome.err.toStdString();
        EXPECT_TRUE(outcome.err.startsWith(QStringLiteral("kevra-host run: Não foi possível abrir a tela (%1=%2)")
                                               .arg(QString::fromLatin1(u.variable), u.value)))
            << outcome.err.toStdString();
    }
    EXPECT_EQ(QFileInfo(empty).size(), 0) << "nothing written to a file that is not a database";
}

TEST_F(CommandLine, PasswordsComeFromAFileTheEnvironmentOrTheOldOptionWithAWarning)
{
    const QString user = s_database->login.userName;
    const QString password = s_database->login.password;
    const QString file = s_database->dir.filePath(QStringLiteral("senha"));
    {
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write((password + QStringLiteral("\n")).toUtf8());
    }
    ::chmod(QFile::encodeName(file).constData(), 0600);
    const QStringList query {QStringLiteral("sql"), s_database->path, QStringLiteral("--user"), user};
    const QString statement = QStringLiteral("select user u from dual");
    const QString answer = QStringLiteral("U\n%1\n").arg(user);

    const Outcome fromFile = run(withSettings(query + QStringList {QStringLiteral("--password-file"), file, statement}));
    EXPECT_EQ(fromFile.status, 0) << fromFile.err.toStdString();
    EXPECT_EQ(fromFile.out, answer);
    EXPECT_TRUE(fromFile.err.isEmpty()) << fromFile.err.toStdString();

    const Outcome fromEnvironment = run(withSettings(query + QStringList {statement}), {{QStringLiteral("KEVRA_PASSWORD"), password}});
    EXPECT_EQ(fromEnvironment.status, 0) << fromEnvironment.err.toStdString();
    EXPECT_EQ(fromEnvironment.out, answer);

    const Outcome old = run(withSettings(query + QStringList {QStringLiteral("--password"), password, statement}));
    EXPECT_EQ(old.status, 0) << old.err.toStdString();
    EXPECT_EQ(old.out, answer);
    EXPECT_TRUE(old.err.contains(QStringLiteral("aviso: --password deixa a senha visível"))) << old.err.toStdString();

    // A password file others can read is refused, like a settings file.
    ::chmod(QFile::encodeName(file).constData(), 0644);
    const Outcome open = run(withSettings(query + QStringList {QStringLiteral("--password-file"), file, statement}));
    EXPECT_EQ(open.status, 1);
    EXPECT_TRUE(open.err.contains(QStringLiteral("arquivo de senha"))) << open.err.toStdString();
    EXPECT_FALSE(open.err.contains(password));
}

TEST_F(CommandLine, TheProcessHoldingPasswordsLeavesNoCoreDump)
{
    // sql waits for its statements on standard input: its limits are read
    // meanwhile.
    QProcess process;
    process.start(program(), withSettings({QStringLiteral("sql"), s_database->path}));
    ASSERT_TRUE(process.waitForStarted());
    // Read until the program has set its limits (or has long had time to).
    QString line;
    for (int i = 0; i < 250 && !line.startsWith(QStringLiteral("Max core file size 0 0")); ++i) {
        QThread::msleep(20);
        QFile file(QStringLiteral("/proc/%1/limits").arg(process.processId()));
        if (file.open(QIODevice::ReadOnly))
            line = QString::fromLatin1(file.readAll()).split(u'\n').filter(QStringLiteral("Max core file size")).value(0).simplified();
    }
    process.closeWriteChannel();
    ASSERT_TRUE(process.waitForFinished(60000));
    EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    EXPECT_TRUE(line.startsWith(QStringLiteral("Max core file size 0 0"))) << line.toStdString();
}

TEST_F(CommandLine, InitDbWritesTheDemoSettingsAndAnOwnerOnlyDatabase)
{
    QTemporaryDir dir;
    const QString xdg = dir.filePath(QStringLiteral("config"));
    const QString db = dir.filePath(QStringLiteral("demo.db"));
    const mode_t mask = ::umask(0); // the child inherits a permissive umask
    const Outcome created = run({QStringLiteral("init-db"), db, QStringLiteral("--demo")}, {{QStringLiteral("XDG_CONFIG_HOME"), xdg}});
    ::umask(mask);
    ASSERT_EQ(created.status, 0) << created.err.toStdString();
    const QString settings = xdg + QStringLiteral("/kevra/kevra.ini");
    EXPECT_TRUE(created.out.contains(QStringLiteral("Configuração de demonstração gravada em %1").arg(settings)))
        << created.out.toStdString();
    EXPECT_EQ(modeOf(settings), mode_t(0600));
    EXPECT_EQ(modeOf(db), mode_t(0600));
    // Not a terminal: no progress line.
    EXPECT_FALSE(created.err.contains(QStringLiteral("\r"))) << created.err.toStdString();

    // The next command finds the settings in the user's folder.
    const Outcome query = run({QStringLiteral("sql"), db, QStringLiteral("select user u from dual")}, {{QStringLiteral("XDG_CONFIG_HOME"), xdg}});
    EXPECT_EQ(query.status, 0) << query.err.toStdString();
    EXPECT_EQ(query.out, QStringLiteral("U\nESTOQUE\n"));

    // A second demo keeps the user's file as it is.
    const Outcome again = run({QStringLiteral("init-db"), dir.filePath(QStringLiteral("outro.db")), QStringLiteral("--demo")},
                              {{QStringLiteral("XDG_CONFIG_HOME"), xdg}});
    EXPECT_EQ(again.status, 0) << again.err.toStdString();
    EXPECT_FALSE(again.out.contains(QStringLiteral("gravada")));

    // Without any settings, the other commands say where they looked.
    const Outcome none = run({QStringLiteral("sql"), db, QStringLiteral("select 1 from dual")},
                             {{QStringLiteral("XDG_CONFIG_HOME"), dir.filePath(QStringLiteral("vazio"))}});
    if (!QFileInfo::exists(QStringLiteral("/etc/kevra/kevra.ini"))) {
        EXPECT_EQ(none.status, 1);
        EXPECT_TRUE(none.err.startsWith(QStringLiteral("kevra-host sql: Nenhum arquivo de configuração encontrado"))) << none.err.toStdString();
    }
}

TEST_F(CommandLine, AnInventoryWithoutLinesStillPrintsAndSaysSo)
{
    // The demo plant (its clock is the machine's), plus an inventory with no
    // lines: a copy of inventory 1's header.
    QTemporaryDir dir;
    const QString xdg = dir.filePath(QStringLiteral("config"));
    const QString db = dir.filePath(QStringLiteral("demo.db"));
    const QMap<QString, QString> user {{QStringLiteral("XDG_CONFIG_HOME"), xdg}};
    const Outcome created = run({QStringLiteral("init-db"), db, QStringLiteral("--demo")}, user);
    ASSERT_EQ(created.status, 0) << created.err.toStdString();
    {
        host::SqliteFile file(db);
        file.exec(QStringLiteral(
            "INSERT INTO KEVRA_PCP__INVENTARIO (ID_INVENTARIO, DATA, DATA_INICIO_CONTAGEM, DATA_FIM_CONTAGEM, SITUACAO, "
            "CODIGO_ALMOXARIFADO, DATA_BASE_ESTOQUE, CODIGO_EMPRESA, OBSERVACAO) SELECT 77, DATA, DATA_INICIO_CONTAGEM, "
            "DATA_FIM_CONTAGEM, SITUACAO, CODIGO_ALMOXARIFADO, DATA_BASE_ESTOQUE, CODIGO_EMPRESA, OBSERVACAO "
            "FROM KEVRA_PCP__INVENTARIO WHERE ID_INVENTARIO = 1"));
    }
    const struct
    {
        const char *inventario;
        const char *message;
    } cases[] = {
        {"999", "kevra-host print: o inventário 999 não existe"},
        {"77", "kevra-host print: o inventário 77 não tem linhas"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.inventario);
        const QString pdf = dir.filePath(QStringLiteral("vazio-%1.pdf").arg(QLatin1String(c.inventario)));
        const Outcome outcome = run({QStringLiteral("print"), db, QStringLiteral("--inventario"),
                                     QString::fromLatin1(c.inventario), QStringLiteral("--pdf"), pdf},
                                    user);
        EXPECT_EQ(outcome.status, 0) << outcome.err.toStdString();
        EXPECT_TRUE(outcome.err.startsWith(QString::fromUtf8(c.message))) << outcome.err.toStdString();
        QFile file(pdf);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.read(5), QByteArray("%PDF-"));
    }
}

// On a terminal, print and init-db --synthetic keep one line up to date
// (pages and time); --quiet silences it. The terminal is script(1)'s.
TEST_F(CommandLine, ProgressLineOnATerminalOnly)
{
    if (QStandardPaths::findExecutable(QStringLiteral("script")).isEmpty())
        GTEST_SKIP() << "no script(1) for a terminal";
    QTemporaryDir dir;
    const auto onTerminal = [&](const QStringList &arguments) {
        QStringList quoted;
        for (const QString &argument : QStringList {program()} + arguments)
            quoted << QStringLiteral("'%1'").arg(argument);
        QProcess process;
        process.start(QStringLiteral("script"), {QStringLiteral("-qec"), quoted.join(u' '), QStringLiteral("/dev/null")});
        process.waitForFinished(120000);
        return QString::fromUtf8(process.readAllStandardOutput());
    };
    const QString db = dir.filePath(QStringLiteral("sintetico.db"));
    const QStringList synthetic {QStringLiteral("init-db"), db, QStringLiteral("--settings"), *s_settings,
                                 QStringLiteral("--synthetic"), QStringLiteral("3"), QStringLiteral("20")};
    const QString shown = onTerminal(synthetic);
    EXPECT_TRUE(shown.contains(QStringLiteral("\rGerando o inventário sintético: 3 produtos, 20 leituras — "))) << shown.toStdString();
    EXPECT_TRUE(shown.contains(QStringLiteral(" s"))) << shown.toStdString();

    QFile::remove(db);
    const QString quiet = onTerminal(synthetic + QStringList {QStringLiteral("--quiet")});
    EXPECT_TRUE(quiet.contains(QStringLiteral("Inventário sintético"))) << quiet.toStdString();
    EXPECT_FALSE(quiet.contains(QStringLiteral("Gerando"))) << quiet.toStdString();
}

} // namespace
