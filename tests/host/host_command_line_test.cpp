// kevra-host as a user meets it on the command line: help, version, exit
// codes, clear words before any work starts, passwords kept off the
// command line and out of core dumps, owner-only files.

#include "host_fixture.h"
#include "hostprogram.h"

#include "host/sqlitefile.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <csignal>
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
        // A null value unsets the variable.
        for (auto it = variables.cbegin(); it != variables.cend(); ++it) {
            if (it.value().isNull())
                environment.remove(it.key());
            else
                environment.insert(it.key(), it.value());
        }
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

TEST_F(CommandLine, AnInventoryMissingOrWithoutLinesExitsWithItsOwnCodeAndWritesNoPdf)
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
        int status;
        const char *message;
    } cases[] = {
        {"999", 3, "kevra-host print: o inventário 999 não existe; nenhum PDF foi gravado."},
        {"77", 4, "kevra-host print: o inventário 77 não tem linhas (nenhum produto); nenhum PDF foi gravado."},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.inventario);
        const QString pdf = dir.filePath(QStringLiteral("vazio-%1.pdf").arg(QLatin1String(c.inventario)));
        const Outcome outcome = run({QStringLiteral("print"), db, QStringLiteral("--inventario"),
                                     QString::fromLatin1(c.inventario), QStringLiteral("--pdf"), pdf},
                                    user);
        EXPECT_EQ(outcome.status, c.status) << outcome.err.toStdString();
        EXPECT_EQ(outcome.err.trimmed(), QString::fromUtf8(c.message));
        EXPECT_FALSE(outcome.out.contains(QStringLiteral("Relatório gravado")));
        EXPECT_FALSE(QFileInfo::exists(pdf));
        EXPECT_TRUE(QDir(dir.path()).entryList({QStringLiteral(".kevra-*")}, QDir::AllEntries | QDir::Hidden).isEmpty());
    }
}

// The printed numbers read in Portuguese (2.284,36) whatever the machine's
// locale: LANG unset, C.UTF-8 (what "su -" gives), or another language's.
TEST_F(CommandLine, PrintedNumbersArePortugueseWhateverTheLocale)
{
    QTemporaryDir dir;
    const QString db = dir.filePath(QStringLiteral("milhares.db"));
    const Outcome created = run(withSettings({QStringLiteral("init-db"), db, QStringLiteral("--synthetic"), QStringLiteral("2"),
                                              QStringLiteral("400"), QStringLiteral("--quiet")}));
    ASSERT_EQ(created.status, 0) << created.err.toStdString();
    static const QRegularExpression number(QStringLiteral("Inventário sintético (\\d+)"));
    const QString inventario = number.match(created.out).captured(1);
    ASSERT_FALSE(inventario.isEmpty()) << created.out.toStdString();
    const QString unset; // null: no such variable
    const QList<QMap<QString, QString>> locales {
        {{QStringLiteral("LANG"), unset}, {QStringLiteral("LC_ALL"), unset}, {QStringLiteral("LC_NUMERIC"), unset}},
        {{QStringLiteral("LANG"), QStringLiteral("C.UTF-8")}, {QStringLiteral("LC_ALL"), unset}},
        {{QStringLiteral("LC_ALL"), QStringLiteral("en_US.UTF-8")}},
    };
    static const QRegularExpression portuguese(QStringLiteral("\\b\\d{1,3}(\\.\\d{3})+,\\d{2}\\b"));
    static const QRegularExpression english(QStringLiteral("\\b\\d{1,3}(,\\d{3})+\\.\\d{2}\\b"));
    for (const auto &locale : locales) {
        SCOPED_TRACE(QStringList(locale.keys()).join(u' ').toStdString() + " " + QStringList(locale.values()).join(u' ').toStdString());
        const QString pdf = dir.filePath(QStringLiteral("sumario.pdf"));
        const Outcome printed = run(withSettings({QStringLiteral("print"), db, QStringLiteral("--inventario"), inventario,
                                                  QStringLiteral("--pdf"), pdf, QStringLiteral("--quiet")}),
                                    locale);
        ASSERT_EQ(printed.status, 0) << printed.err.toStdString();
        const QString text = testenv::pdfLayoutText(pdf);
        EXPECT_TRUE(text.contains(portuguese)) << text.left(3000).toStdString();
        EXPECT_FALSE(text.contains(english)) << text.left(3000).toStdString();
    }
}

// A print killed (SIGKILL: nothing of the program runs after it) while it
// writes the PDF leaves the previous file as it was and nothing beside it:
// the file being written has no name until it is whole.
TEST_F(CommandLine, APrintKilledWhileWritingLeavesNothingBesideItsTarget)
{
    QTemporaryDir dir;
    const QString db = dir.filePath(QStringLiteral("grande.db"));
    const Outcome created = run(withSettings({QStringLiteral("init-db"), db, QStringLiteral("--synthetic"), QStringLiteral("20"),
                                              QStringLiteral("4000"), QStringLiteral("--quiet")}));
    ASSERT_EQ(created.status, 0) << created.err.toStdString();
    static const QRegularExpression number(QStringLiteral("Inventário sintético (\\d+)"));
    const QString inventario = number.match(created.out).captured(1);
    const QString out = dir.filePath(QStringLiteral("saida"));
    ASSERT_TRUE(QDir().mkpath(out));
    const QString pdf = out + QStringLiteral("/sumario.pdf");
    {
        QFile file(pdf);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("relatório anterior");
    }
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("DISPLAY"));
    environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
    process.setProcessEnvironment(environment);
    process.start(program(), {QStringLiteral("print"), db, QStringLiteral("--settings"), *s_settings, QStringLiteral("--inventario"),
                              inventario, QStringLiteral("--detalhes"), QStringLiteral("--pdf"), pdf, QStringLiteral("--quiet")});
    ASSERT_TRUE(process.waitForStarted());
    // Killed once it holds a file it writes in the target's folder (an
    // unnamed one reads "#<inode> (deleted)" under /proc).
    const QString fds = QStringLiteral("/proc/%1/fd").arg(process.processId());
    bool writing = false;
    for (int i = 0; i < 6000 && !writing && process.state() == QProcess::Running; ++i) {
        for (const QFileInfo &fd : QDir(fds).entryInfoList(QDir::Files | QDir::System)) {
            if (fd.symLinkTarget().startsWith(out + QLatin1Char('/')) && !fd.symLinkTarget().endsWith(QLatin1String("/sumario.pdf")))
                writing = true;
        }
        if (!writing)
            QThread::msleep(10);
    }
    ASSERT_TRUE(writing) << "the print ended before it was seen writing: " << process.readAllStandardError().toStdString();
    ::kill(pid_t(process.processId()), SIGKILL);
    process.waitForFinished();
    EXPECT_EQ(process.exitStatus(), QProcess::CrashExit);
    EXPECT_EQ(QDir(out).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
              QStringList {QStringLiteral("sumario.pdf")});
    QFile file(pdf);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("relatório anterior"));
}

// An option given twice is refused whichever command has it (the first or
// the last value is no choice to make for the user); --bind and --bind-text
// are meant to repeat.
TEST_F(CommandLine, AnOptionGivenTwiceIsRefusedUnlessItRepeats)
{
    const QString db = s_database->path;
    const QString pdf = s_database->dir.filePath(QStringLiteral("duas-vezes.pdf"));
    const struct
    {
        QStringList arguments;
        const char *message;
    } cases[] = {
        {{QStringLiteral("print"), db, QStringLiteral("--inventario"), QStringLiteral("1"), QStringLiteral("--inventario"),
          QStringLiteral("99"), QStringLiteral("--pdf"), pdf},
         "kevra-host print: A opção --inventario foi dada mais de uma vez."},
        {{QStringLiteral("print"), db, QStringLiteral("--inventario=1"), QStringLiteral("--pdf"), pdf, QStringLiteral("--detalhes"),
          QStringLiteral("--detalhes")},
         "kevra-host print: A opção --detalhes foi dada mais de uma vez."},
        {{QStringLiteral("sql"), db, QStringLiteral("--user"), QStringLiteral("A"), QStringLiteral("--user=B"),
          QStringLiteral("select 1 from dual")},
         "kevra-host sql: A opção --user foi dada mais de uma vez."},
        {{QStringLiteral("init-db"), QStringLiteral("x.db"), QStringLiteral("--quiet"), QStringLiteral("--quiet")},
         "kevra-host init-db: A opção --quiet foi dada mais de uma vez."},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.message);
        const Outcome outcome = run(c.arguments);
        EXPECT_EQ(outcome.status, 2);
        EXPECT_TRUE(outcome.err.startsWith(QString::fromUtf8(c.message))) << outcome.err.toStdString();
    }
    EXPECT_FALSE(QFileInfo::exists(pdf));
    const Outcome binds = run(withSettings({QStringLiteral("sql"), db, QStringLiteral("--bind"), QStringLiteral("a=1"),
                                            QStringLiteral("--bind"), QStringLiteral("b=2"),
                                            QStringLiteral("select :a + :b soma from dual")}));
    EXPECT_EQ(binds.status, 0) << binds.err.toStdString();
    EXPECT_EQ(binds.out, QStringLiteral("SOMA\n3\n"));
}

// A path whose bytes are not UTF-8 would come out as another name: it is
// refused before any work, and neither that file nor another appears.
TEST_F(CommandLine, ANonUtf8PathIsRefusedNotChanged)
{
    QTemporaryDir dir;
    const QStringList prefix {QStringLiteral("-c"), QStringLiteral("exec \"$0\" \"$@\" \"$(printf '%s/n\\377\\376.%s' \"$DIR\" \"$EXT\")\"")};
    const auto runRaw = [&](const QStringList &arguments, const QString &extension) {
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("DIR"), dir.path());
        environment.insert(QStringLiteral("EXT"), extension);
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.filePath(QStringLiteral("xdg")));
        environment.remove(QStringLiteral("DISPLAY"));
        process.setProcessEnvironment(environment);
        process.start(QStringLiteral("/bin/sh"), prefix + QStringList {program()} + arguments);
        process.waitForFinished(120000);
        return Outcome {process.exitCode(), QString::fromUtf8(process.readAllStandardOutput()),
                        QString::fromUtf8(process.readAllStandardError())};
    };
    const Outcome pdf = runRaw({QStringLiteral("print"), s_database->path, QStringLiteral("--settings"), *s_settings,
                                QStringLiteral("--inventario"), QStringLiteral("1"), QStringLiteral("--pdf")},
                               QStringLiteral("pdf"));
    EXPECT_EQ(pdf.status, 2);
    EXPECT_TRUE(pdf.err.contains(QStringLiteral("não é texto UTF-8 válido"))) << pdf.err.toStdString();
    EXPECT_TRUE(pdf.err.contains(QStringLiteral("n%FF%FE.pdf"))) << pdf.err.toStdString();
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).isEmpty());

    // An existing database of such a name is refused in the same words, not
    // "not found".
    const QByteArray name = QFile::encodeName(dir.path()) + "/n\xff\xfe.db";
    ASSERT_TRUE(QFile::copy(s_database->path, dir.filePath(QStringLiteral("copia.db"))));
    ASSERT_EQ(::rename(QFile::encodeName(dir.filePath(QStringLiteral("copia.db"))).constData(), name.constData()), 0);
    const Outcome db = runRaw({QStringLiteral("sql"), QStringLiteral("--settings"), *s_settings}, QStringLiteral("db"));
    EXPECT_EQ(db.status, 2);
    EXPECT_TRUE(db.err.contains(QStringLiteral("não é texto UTF-8 válido"))) << db.err.toStdString();
    EXPECT_FALSE(db.err.contains(QStringLiteral("não encontrado"))) << db.err.toStdString();
    ::unlink(name.constData()); // a name QTemporaryDir cannot spell
}

// Help fits the terminal (here $COLUMNS) and names no internals; "help
// COMMAND" is the command's help; every command answers --version.
TEST_F(CommandLine, HelpFitsTheTerminalAndEveryCommandAnswersHelpAndVersion)
{
    for (const int columns : {60, 100}) {
        const Outcome general = run({QStringLiteral("--help")}, {{QStringLiteral("COLUMNS"), QString::number(columns)}});
        ASSERT_EQ(general.status, 0);
        for (const QString &line : general.out.split(u'\n'))
            EXPECT_LE(line.size(), columns) << line.toStdString();
        for (const char *internal : {"offscreen", "DBSync", "Ex_F_", "LibExit", "lib/<arquitetura>"})
            EXPECT_FALSE(general.out.contains(QLatin1String(internal))) << internal;
    }
    for (const char *command : {"print", "init-db", "sql", "run"}) {
        SCOPED_TRACE(command);
        const QMap<QString, QString> narrow {{QStringLiteral("COLUMNS"), QStringLiteral("72")}};
        const Outcome help = run({QStringLiteral("help"), QString::fromLatin1(command)}, narrow);
        const Outcome option = run({QString::fromLatin1(command), QStringLiteral("--help")}, narrow);
        EXPECT_EQ(help.status, 0);
        EXPECT_TRUE(help.out.startsWith(QStringLiteral("Uso: kevra-host %1 ").arg(QLatin1String(command))));
        EXPECT_EQ(help.out, option.out);
        for (const QString &line : help.out.split(u'\n'))
            EXPECT_LE(line.size(), 72) << line.toStdString();
        const Outcome version = run({QString::fromLatin1(command), QStringLiteral("--version")});
        EXPECT_EQ(version.status, 0) << version.err.toStdString();
        EXPECT_TRUE(version.out.startsWith(QStringLiteral("kevra-host 1."))) << version.out.toStdString();
    }
    const Outcome unknown = run({QStringLiteral("help"), QStringLiteral("nada")});
    EXPECT_EQ(unknown.status, 2);
}

// What the database answers reaches the user in Portuguese, the ORA code
// kept for whoever supports the plant.
TEST_F(CommandLine, DatabaseErrorsReadInPortugueseWithTheirCode)
{
    const QString db = s_database->path;
    QTemporaryDir dir;
    const QString wrong = dir.filePath(QStringLiteral("senha"));
    {
        QFile file(wrong);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("errada\n");
    }
    ::chmod(QFile::encodeName(wrong).constData(), 0600);
    const struct
    {
        QStringList arguments;
        const char *message;
    } cases[] = {
        {{QStringLiteral("sql"), db, QStringLiteral("--user"), s_database->login.userName, QStringLiteral("--password-file"), wrong,
          QStringLiteral("select 1 from dual")},
         "kevra-host sql: Usuário ou senha inválidos. (ORA-01017)"},
        {withSettings({QStringLiteral("sql"), db, QStringLiteral("select * from kevra_pcp.nao_existe")}),
         "kevra-host sql: Tabela ou visão inexistente no banco de dados. Contate o suporte do sistema. (ORA-00942)"},
        {withSettings({QStringLiteral("sql"), db, QStringLiteral("select to_number('x1') from dual")}),
         "kevra-host sql: Número inválido. (ORA-01722)"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.message);
        const Outcome outcome = run(c.arguments);
        EXPECT_EQ(outcome.status, 1);
        EXPECT_EQ(outcome.err.trimmed(), QString::fromUtf8(c.message));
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

    // A print shows its phases, the pages the report engine has written, and
    // ends with the page count; --quiet keeps the terminal for the result.
    const QString pdf = dir.filePath(QStringLiteral("andamento.pdf"));
    const QStringList print {QStringLiteral("print"), db, QStringLiteral("--settings"), *s_settings, QStringLiteral("--inventario"),
                             QStringLiteral("1"), QStringLiteral("--detalhes"), QStringLiteral("--pdf"), pdf};
    QString inventario;
    {
        host::SqliteFile file(db);
        host::SqliteFile::Statement statement(file, QStringLiteral("SELECT MAX(ID_INVENTARIO) FROM KEVRA_PCP__INVENTARIO"));
        ASSERT_TRUE(statement.step());
        inventario = QString::number(statement.columnInt(0));
    }
    QStringList printing = print;
    printing[5] = inventario;
    const QString printed = onTerminal(printing);
    for (const char *phase : {"\rAbrindo o banco — ", "\rConsultando o inventário — ", "\rGerando as páginas: 1 — ",
                              "\rGravando o arquivo: "})
        EXPECT_TRUE(printed.contains(QString::fromUtf8(phase))) << phase << " in " << printed.toStdString();
    static const QRegularExpression last(QStringLiteral("Páginas geradas: (\\d+) — [0-9]+,[0-9] s *\r?\n"));
    EXPECT_TRUE(last.match(printed).hasMatch()) << printed.toStdString();
    EXPECT_TRUE(printed.contains(QStringLiteral("Relatório gravado em ") + pdf)) << printed.toStdString();
    const QString printedQuietly = onTerminal(printing + QStringList {QStringLiteral("--quiet")});
    EXPECT_FALSE(printedQuietly.contains(QStringLiteral("Gerando"))) << printedQuietly.toStdString();
    EXPECT_TRUE(printedQuietly.contains(QStringLiteral("Relatório gravado em "))) << printedQuietly.toStdString();

    QFile::remove(db);
    const QString quiet = onTerminal(synthetic + QStringList {QStringLiteral("--quiet")});
    EXPECT_TRUE(quiet.contains(QStringLiteral("Inventário sintético"))) << quiet.toStdString();
    EXPECT_FALSE(quiet.contains(QStringLiteral("Gerando"))) << quiet.toStdString();
}

} // namespace
