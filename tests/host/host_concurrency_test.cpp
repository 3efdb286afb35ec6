// The built kevra-host under a concurrent writer and a module that fails to
// load: every printed report agrees with itself while reads are being
// written, the writer is never turned away, and the session rows the host
// leaves for the module never outlive its connection.

#include "host_fixture.h"
#include "hostprogram.h"

#include "host/hostdatabase.h"
#include "host/modulehost.h"
#include "host/sqlitefile.h"

#include "core/errors.h"
#include "db/gateway.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <atomic>
#include <chrono>
#include <cstdio>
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

class HostConcurrency : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        database = dir.filePath(QStringLiteral("demo.db"));
        const HostRun created = runHost({QStringLiteral("init-db"), database, QStringLiteral("--demo")});
        ASSERT_EQ(created.status, 0) << created.err.toStdString();
    }

    HostRun print(const QString &pdf)
    {
        return runHost({QStringLiteral("print"), database, QStringLiteral("--inventario"), QStringLiteral("1"),
                        QStringLiteral("--detalhes"), QStringLiteral("--pdf"), pdf});
    }

    int sessionRows()
    {
        const HostRun rows = runHost({QStringLiteral("sql"), database,
                                      QStringLiteral("select count(*) n from kevra.kevra_session")});
        EXPECT_EQ(rows.status, 0) << rows.err.toStdString();
        return rows.out.split(u'\n', Qt::SkipEmptyParts).value(1, QStringLiteral("-1")).toInt();
    }

    QTemporaryDir dir;
    QString database;
};

TEST_F(HostConcurrency, EveryReportAgreesWithItselfWhileReadsAreWritten)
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

    // A reader of the plant goes on reading the box, each read its own
    // transaction on its own connection.
    qint64 readId = 0;
    {
        host::SqliteFile file(database);
        host::SqliteFile::Statement find(file, QStringLiteral(
                                                   "SELECT ic.ID_INVENTARIO_CONTAGEM FROM KEVRA_PCP__INVENTARIO_CONTAGEM ic"
                                                   " JOIN KEVRA_PCP__LOTE_ENTRADA l ON l.ID_LOTE_ENTRADA = ic.ID_LOTE_ENTRADA"
                                                   " JOIN KEVRA_PCP__INVENTARIO_PRODUTO ip ON ip.ID_INVENTARIO_PRODUTO = ic.ID_INVENTARIO_PRODUTO"
                                                   " WHERE l.NUMERO_CAIXA = 2601000102 AND ip.ID_INVENTARIO = 1 AND ic.LEITURA = 'M'"));
        ASSERT_TRUE(find.step());
        readId = find.columnInt(0);
    }
    std::atomic<bool> stop {false};
    std::atomic<int> inserted {0};
    std::atomic<int> failures {0};
    std::atomic<qint64> longestWaitUs {0};
    QString firstFailure;
    std::thread writer([&] {
        try {
            host::SqliteFile file(database);
            host::SqliteFile::Statement insert(file, QStringLiteral(
                                                         "INSERT INTO KEVRA_PCP__INVENTARIO_CONTAGEM (ID_INVENTARIO_CONTAGEM, ID_INVENTARIO_PRODUTO,"
                                                         " ID_LOTE_ENTRADA, LEITURA, DATA_LEITURA, USUARIO)"
                                                         " SELECT (SELECT max(ID_INVENTARIO_CONTAGEM) + 1 FROM KEVRA_PCP__INVENTARIO_CONTAGEM),"
                                                         " ID_INVENTARIO_PRODUTO, ID_LOTE_ENTRADA, LEITURA, DATA_LEITURA, USUARIO"
                                                         " FROM KEVRA_PCP__INVENTARIO_CONTAGEM WHERE ID_INVENTARIO_CONTAGEM = ?"));
            while (!stop) {
                QElapsedTimer timer;
                timer.start();
                try {
                    insert.run({readId});
                    ++inserted;
                } catch (const core::Exception &e) {
                    if (failures++ == 0)
                        firstFailure = e.message();
                }
                longestWaitUs = std::max<qint64>(longestWaitUs, timer.nsecsElapsed() / 1000);
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
        } catch (const std::exception &e) {
            ++failures;
            firstFailure = QString::fromUtf8(e.what());
        }
    });

    constexpr int kReports = 4;
    QList<ReportFigures> reports;
    for (int i = 0; i < kReports; ++i) {
        const QString pdf = dir.filePath(QStringLiteral("relatorio-%1.pdf").arg(i));
        const HostRun printed = print(pdf);
        EXPECT_EQ(printed.status, 0) << printed.err.toStdString();
        reports << figuresOf(pdfText(pdf));
    }
    stop = true;
    writer.join();

    EXPECT_EQ(failures.load(), 0) << firstFailure.toStdString();
    EXPECT_GT(inserted.load(), 0);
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
    RecordProperty("reports", kReports);
    RecordProperty("reads_inserted", inserted.load());
    RecordProperty("longest_insert_us", int(longestWaitUs.load()));
    std::printf("%d reports printed, %d reads inserted, longest insert %.1f ms, last report %d reads\n", kReports,
                inserted.load(), double(longestWaitUs.load()) / 1000.0, reports.last().summaryReads);
}

TEST_F(HostConcurrency, AModuleThatFailsToLoadLeavesNoSessionRows)
{
    const HostRun run = runHost({QStringLiteral("run"), database, QStringLiteral("--module"),
                                 dir.filePath(QStringLiteral("nao-existe.so"))});
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(run.err.contains(QStringLiteral("Não foi possível carregar o módulo"))) << run.err.toStdString();
    EXPECT_EQ(sessionRows(), 0);
}

TEST(HostSessionRows, AreTheConnectionsOwnAndGoWhenTheModuleFailsToLoad)
{
    const std::unique_ptr<FixtureDatabase> fixture = createFixtureDatabase(false);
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
