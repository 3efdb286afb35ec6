// The built kevra-host under a concurrent writer and a module that fails to
// load, on a host database file and on the PostgreSQL server: two prints
// and one run of the module at a time, each in its own session, while a
// scanner inserts reads; every printed report agrees with itself, the
// writer is never turned away nor kept waiting, and the session rows the
// host leaves for the module never outlive its connection.

#include "LoadedModule.h"
#include "host_fixture.h"
#include "hostprogram.h"

#include "command.h"
#include "host/hostdatabase.h"
#include "host/modulehost.h"
#include "host/pgconnection.h"
#include "host/sqlitefile.h"

#include "core/errors.h"
#include "db/gateway.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <memory>
#include <thread>

using namespace hosttest;

namespace {

using testenv::HostRun;

// Windows of the module (kevra-host run) on the offscreen platform.
HostRun runHost(const QStringList &arguments)
{
    return testenv::runHost(arguments, {QStringLiteral("QT_QPA_PLATFORM=offscreen")});
}

QString pdfText(const QString &file)
{
    return testenv::pdfLayoutText(file);
}

// The box whose read the writer repeats, and the product it belongs to.
const QString kBox = QStringLiteral("2601000102");
const QString kProduct = QStringLiteral("11012 ACÉM BOVINO RESFRIADO");

// What one report says of the product: the reads its summary line counts
// and the lines of the box listed under it.
struct ReportFigures
{
    int summaryReads = -1;
    int boxLines = 0;
};

ReportFigures figuresOf(const QString &text)
{
    ReportFigures figures;
    // Summary line: code and name, stock boxes and weight, read boxes and
    // weight, differences.
    const QRegularExpression line(QRegularExpression::escape(kProduct) + QStringLiteral("\\s+(-?[\\d.]+)\\s+(-?[\\d.]+,\\d\\d)\\s+(-?[\\d.]+)\\s+"));
    const QRegularExpressionMatch match = line.match(text);
    if (match.hasMatch())
        figures.summaryReads = match.captured(3).remove(u'.').toInt();
    figures.boxLines = int(text.count(kBox));
    return figures;
}

// The scanner of the plant: reads of one box, each insert its own
// transaction on its own connection.
class Scanner
{
public:
    virtual ~Scanner() = default;
    // Copies the read readId as a new read.
    virtual void insert(qint64 readId) = 0;
};

// The 'M' read of kBox in inventory 1, as a query of the target's own SQL.
const char kFindRead[] = "SELECT ic.ID_INVENTARIO_CONTAGEM FROM %1INVENTARIO_CONTAGEM ic"
                         " JOIN %1LOTE_ENTRADA l ON l.ID_LOTE_ENTRADA = ic.ID_LOTE_ENTRADA"
                         " JOIN %1INVENTARIO_PRODUTO ip ON ip.ID_INVENTARIO_PRODUTO = ic.ID_INVENTARIO_PRODUTO"
                         " WHERE l.NUMERO_CAIXA = 2601000102 AND ip.ID_INVENTARIO = 1 AND ic.LEITURA = 'M'";
const char kCopyRead[] = "INSERT INTO %1INVENTARIO_CONTAGEM (ID_INVENTARIO_CONTAGEM, ID_INVENTARIO_PRODUTO,"
                         " ID_LOTE_ENTRADA, LEITURA, DATA_LEITURA, USUARIO)"
                         " SELECT (SELECT max(ID_INVENTARIO_CONTAGEM) + 1 FROM %1INVENTARIO_CONTAGEM),"
                         " ID_INVENTARIO_PRODUTO, ID_LOTE_ENTRADA, LEITURA, DATA_LEITURA, USUARIO"
                         " FROM %1INVENTARIO_CONTAGEM WHERE ID_INVENTARIO_CONTAGEM = %2";

class SqliteScanner : public Scanner
{
public:
    explicit SqliteScanner(const QString &path)
        : m_file(path)
        , m_insert(m_file, QString::fromLatin1(kCopyRead).arg(QStringLiteral("KEVRA_PCP__"), QStringLiteral("?")))
    {
    }
    static qint64 findRead(const QString &path)
    {
        host::SqliteFile file(path);
        host::SqliteFile::Statement find(file, QString::fromLatin1(kFindRead).arg(QStringLiteral("KEVRA_PCP__")));
        return find.step() ? find.columnInt(0) : 0;
    }
    void insert(qint64 readId) override { m_insert.run({readId}); }

private:
    host::SqliteFile m_file;
    host::SqliteFile::Statement m_insert;
};

class PgScanner : public Scanner
{
public:
    explicit PgScanner(const QString &uri)
        : m_server(uri)
    {
    }
    static qint64 findRead(const QString &uri)
    {
        host::PgConnection server(uri);
        return server.value(QString::fromLatin1(kFindRead).arg(QStringLiteral("kevra_pcp."))).toLongLong();
    }
    void insert(qint64 readId) override
    {
        m_server.exec(QString::fromLatin1(kCopyRead).arg(QStringLiteral("kevra_pcp.")).arg(readId));
    }

private:
    host::PgConnection m_server;
};

class HostConcurrency : public ::testing::TestWithParam<Target>
{
protected:
    // The run command runs in this process, in the host's own application.
    static void SetUpTestSuite()
    {
        static int argc = 1;
        static char program[] = "host_concurrency_test";
        static char *argv[] = {program, nullptr};
        s_application = new QApplication(argc, argv);
    }
    static void TearDownTestSuite()
    {
        delete s_application;
        s_application = nullptr;
    }

    void SetUp() override
    {
        if (!targetAvailable(GetParam()))
            GTEST_SKIP() << "no PostgreSQL server (scripts/with-pg-cluster sets KEVRA_TEST_PG_URI)";
        ASSERT_TRUE(dir.isValid());
        settings = dir.filePath(QStringLiteral("kevra.ini"));
        {
            QFile file(settings);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(QStringLiteral("[Conexao]\nUSER NAME=%1\nPASSWORD=%2\nDEFAULT COMPANY=1\n[Papel]\nKEVRA_USER=%3\n")
                           .arg(fixtureLoginName(GetParam()), randomPassword(14), randomPassword())
                           .toUtf8());
            file.close();
            ASSERT_TRUE(file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner));
        }
        if (GetParam() == Target::PostgreSql) {
            server = std::make_unique<testenv::PgScratchDatabase>();
            database = server->uri();
        } else {
            database = dir.filePath(QStringLiteral("demo.db"));
        }
        const HostRun created = runHost({QStringLiteral("init-db"), database, QStringLiteral("--demo"), QStringLiteral("--settings"), settings});
        ASSERT_EQ(created.status, 0) << created.err.toStdString();
    }

    HostRun print(const QString &pdf)
    {
        return runHost({QStringLiteral("print"), database, QStringLiteral("--settings"), settings, QStringLiteral("--inventario"),
                        QStringLiteral("1"), QStringLiteral("--detalhes"), QStringLiteral("--pdf"), pdf});
    }

    // kevra-host run in this process: the module's screen opens in its own
    // session and the user closes it.
    int runModule()
    {
        const host::Command *command = host::CommandRegistry::instance().find(QStringLiteral("run"));
        EXPECT_NE(command, nullptr);
        ModalWatcher watcher;
        try {
            const int status = command->run(
                {database, QStringLiteral("--settings"), settings, QStringLiteral("--module"), LoadedModule::libraryPath()});
            EXPECT_EQ(watcher.names(), QStringList {QStringLiteral("F_RSumarioInventarioFisico")});
            return status;
        } catch (const std::exception &e) {
            ADD_FAILURE() << "run: " << e.what();
            return -1;
        }
    }

    int sessionRows()
    {
        const HostRun rows = runHost({QStringLiteral("sql"), database, QStringLiteral("--settings"), settings,
                                      QStringLiteral("select count(*) n from kevra.kevra_session")});
        EXPECT_EQ(rows.status, 0) << rows.err.toStdString();
        return rows.out.split(u'\n', Qt::SkipEmptyParts).value(1, QStringLiteral("-1")).toInt();
    }

    std::unique_ptr<Scanner> scanner()
    {
        if (GetParam() == Target::PostgreSql)
            return std::make_unique<PgScanner>(database);
        return std::make_unique<SqliteScanner>(database);
    }

    static QApplication *s_application;
    QTemporaryDir dir;
    QString settings;
    std::unique_ptr<testenv::PgScratchDatabase> server;
    QString database;
};

QApplication *HostConcurrency::s_application = nullptr;

TEST_P(HostConcurrency, EveryReportAgreesWithItselfWhileReadsAreWritten)
{
    // The report before anyone writes: how the box's lines relate to the
    // product's read count.
    const QString first = dir.filePath(QStringLiteral("antes.pdf"));
    const HostRun before = print(first);
    ASSERT_EQ(before.status, 0) << before.err.toStdString();
    const ReportFigures base = figuresOf(pdfText(first));
    ASSERT_GT(base.summaryReads, 0);
    ASSERT_GT(base.boxLines, 0);
    const int offset = base.summaryReads - base.boxLines;

    // A scanner of the plant goes on reading the box, each read its own
    // transaction on its own connection.
    const qint64 readId = GetParam() == Target::PostgreSql ? PgScanner::findRead(database) : SqliteScanner::findRead(database);
    ASSERT_GT(readId, 0);
    std::atomic<bool> stop {false};
    std::atomic<int> inserted {0};
    std::atomic<int> failures {0};
    std::atomic<qint64> longestWaitUs {0};
    QString firstFailure;
    std::thread writer([&, reader = scanner()] {
        while (!stop) {
            QElapsedTimer timer;
            timer.start();
            try {
                reader->insert(readId);
                ++inserted;
            } catch (const core::Exception &e) {
                if (failures++ == 0)
                    firstFailure = e.message();
            }
            longestWaitUs = std::max<qint64>(longestWaitUs, timer.nsecsElapsed() / 1000);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    });

    // Rounds of two prints at once, each its own process and session, and a
    // run of the module in this process meanwhile. From the second round on,
    // the run opens the database while this process already holds it open
    // (the scanner's connection, and the host connection the first run
    // leaves behind): the run's checks of the file must not drop the locks
    // those connections hold.
    constexpr int kRounds = 2;
    constexpr int kReports = 2 * kRounds;
    QList<ReportFigures> reports;
    int runs = 0;
    for (int round = 0; round < kRounds; ++round) {
        HostRun printed[2];
        QString pdfs[2];
        std::thread printers[2];
        for (int i = 0; i < 2; ++i) {
            pdfs[i] = dir.filePath(QStringLiteral("relatorio-%1-%2.pdf").arg(round).arg(i));
            printers[i] = std::thread([&, i] { printed[i] = print(pdfs[i]); });
        }
        EXPECT_EQ(runModule(), 0);
        ++runs;
        for (int i = 0; i < 2; ++i) {
            printers[i].join();
            EXPECT_EQ(printed[i].status, 0) << printed[i].err.toStdString();
            reports << figuresOf(pdfText(pdfs[i]));
        }
    }
    stop = true;
    writer.join();

    EXPECT_EQ(failures.load(), 0) << firstFailure.toStdString();
    EXPECT_GT(inserted.load(), 0);
    // Nobody waits for a report: a wait of seconds would be a lock.
    EXPECT_LT(longestWaitUs.load(), 5 * 1000 * 1000);
    int grown = 0;
    for (int i = 0; i < reports.size(); ++i) {
        SCOPED_TRACE(i);
        // The summary counts exactly the reads the box list holds.
        EXPECT_EQ(reports[i].summaryReads - reports[i].boxLines, offset)
            << reports[i].summaryReads << " reads counted, " << reports[i].boxLines << " box lines";
        if (reports[i].summaryReads > base.summaryReads)
            ++grown;
    }
    EXPECT_GT(grown, 0); // the reports did see the writer's reads
    // No session left rows behind, in its own table or in the shared one.
    EXPECT_EQ(sessionRows(), 0);
    if (server) {
        host::PgConnection admin(database);
        EXPECT_EQ(admin.value(QStringLiteral("SELECT count(*) FROM kevra.kevra_session")), QStringLiteral("0"));
    }
    RecordProperty("reports", kReports);
    RecordProperty("runs", runs);
    RecordProperty("reads_inserted", inserted.load());
    RecordProperty("longest_insert_us", int(longestWaitUs.load()));
    std::printf("%s: %d reports printed, %d module runs, %d reads inserted, longest insert %.1f ms, last report %d reads\n",
                GetParam() == Target::PostgreSql ? "PostgreSQL" : "SQLite", kReports, runs, inserted.load(),
                double(longestWaitUs.load()) / 1000.0, reports.last().summaryReads);
}

TEST_P(HostConcurrency, AModuleThatFailsToLoadLeavesNoSessionRows)
{
    const HostRun run = runHost({QStringLiteral("run"), database, QStringLiteral("--settings"), settings, QStringLiteral("--module"),
                                 dir.filePath(QStringLiteral("nao-existe.so"))});
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(run.err.contains(QStringLiteral("Não foi possível carregar o módulo"))) << run.err.toStdString();
    EXPECT_EQ(sessionRows(), 0);
}

INSTANTIATE_TEST_SUITE_P(BothServers, HostConcurrency, ::testing::ValuesIn(kTargets), targetName);

class HostSessionRows : public ::testing::TestWithParam<Target>
{
};

TEST_P(HostSessionRows, AreTheConnectionsOwnAndGoWhenTheModuleFailsToLoad)
{
    if (!targetAvailable(GetParam()))
        GTEST_SKIP() << "no PostgreSQL server (scripts/with-pg-cluster sets KEVRA_TEST_PG_URI)";
    const std::unique_ptr<FixtureDatabase> fixture = createFixtureDatabase(false, GetParam());
    db::Session session(QStringLiteral("Hosts"));
    db::Handle first = host::openHostSession(session, fixture->path, fixture->login, fixture->rolePassword, 1);
    db::Handle second = host::openHostSession(session, fixture->path, fixture->login, fixture->rolePassword, 1);
    const QString rows = QStringLiteral("select count(*) from kevra.kevra_session where name like '*BDE*%'");
    auto count = [&](db::Handle handle) { return db::execute(handle, rows).rows.at(0).at(0).toInt(); };
    const QStringList lines = host::moduleSessionParameters(fixture->path, fixture->login, 2, 1);
    {
        const host::ModuleSessionRows left(first, lines);
        EXPECT_EQ(count(first), 7);
        EXPECT_EQ(count(second), 0); // another host's connection sees none of them
        EXPECT_THROW(host::ModuleLibrary(fixture->dir.filePath(QStringLiteral("nao-existe.so"))), core::Exception);
    }
    EXPECT_EQ(count(first), 0); // the failed load took them away
    session.closeHandle(first);
    session.closeHandle(second);
}

INSTANTIATE_TEST_SUITE_P(BothServers, HostSessionRows, ::testing::ValuesIn(kTargets), targetName);

TEST(HostJournal, HostDatabasesKeepAWriteAheadLogSoReadersNeverBlockWriters)
{
    const std::unique_ptr<FixtureDatabase> fixture = createFixtureDatabase(false);
    auto journalMode = [&] {
        host::SqliteFile file(fixture->path);
        host::SqliteFile::Statement mode(file, QStringLiteral("PRAGMA journal_mode"));
        return mode.step() ? mode.column(0).toString() : QString();
    };
    EXPECT_EQ(journalMode(), QStringLiteral("wal")); // as created

    // A file made before: moved by the next host connection.
    {
        host::SqliteFile file(fixture->path);
        file.exec(QStringLiteral("PRAGMA journal_mode = DELETE"));
    }
    EXPECT_EQ(journalMode(), QStringLiteral("delete"));
    db::Session session(QStringLiteral("Host"));
    db::Handle handle = host::openHostSession(session, fixture->path, fixture->login, fixture->rolePassword, 1);
    session.closeHandle(handle);
    EXPECT_EQ(journalMode(), QStringLiteral("wal"));
}

} // namespace
