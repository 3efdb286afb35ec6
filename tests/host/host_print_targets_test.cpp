// The demo plant printed by the built kevra-host from a host database file
// and from a host database on the PostgreSQL server: inventory 1 with the
// label details gives the same text on both, apart from the date of issue.

#include "host_fixture.h"
#include "hostprogram.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <libpq-fe.h>

using namespace hosttest;

namespace {

// The PDF's text with the date of issue of every page footer blanked.
QString withoutDateOfIssue(QString text)
{
    static const QRegularExpression issued(QStringLiteral("(Emissão:\\s+)\\d\\d/\\d\\d/\\d{4}"));
    return text.replace(issued, QStringLiteral("\\1dd/mm/aaaa"));
}

TEST(HostPrintOnBothServers, DemoPlantInventoryOneWithDetailsPrintsTheSameText)
{
    if (!testenv::PgScratchDatabase::available())
        GTEST_SKIP() << "no PostgreSQL server (scripts/with-pg-cluster sets KEVRA_TEST_PG_URI)";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // One login for both, so that the footers name the same user; unique to
    // the process, since server roles are shared by the whole server.
    const QString settings = dir.filePath(QStringLiteral("kevra.ini"));
    {
        QFile file(settings);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QStringLiteral("[Conexao]\nUSER NAME=%1\nPASSWORD=%2\nDEFAULT COMPANY=1\n[Papel]\nKEVRA_USER=%3\n")
                       .arg(fixtureLoginName(Target::PostgreSql), randomPassword(14), randomPassword())
                       .toUtf8());
        file.close();
        ASSERT_TRUE(file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    }
    const testenv::PgScratchDatabase server;
    const QStringList locations {dir.filePath(QStringLiteral("demo.db")), server.uri()};
    QStringList texts;
    for (const QString &location : locations) {
        SCOPED_TRACE(location.toStdString());
        const testenv::HostRun init = testenv::runHost({QStringLiteral("init-db"), location, QStringLiteral("--demo"),
                                                        QStringLiteral("--settings"), settings, QStringLiteral("--quiet")});
        ASSERT_EQ(init.status, 0) << init.err.toStdString();
        if (location == server.uri()) {
            // The loaded tables have statistics before the first print,
            // not only after autovacuum's next round.
            PGconn *admin = server.connectAsAdmin();
            ASSERT_NE(admin, nullptr);
            PGresult *r = PQexec(admin, "SELECT count(*) FROM pg_stat_user_tables WHERE schemaname LIKE 'kevra%'"
                                        " AND last_analyze IS NULL AND last_autoanalyze IS NULL");
            EXPECT_EQ(PQresultStatus(r), PGRES_TUPLES_OK);
            EXPECT_STREQ(PQntuples(r) == 1 ? PQgetvalue(r, 0, 0) : "", "0");
            PQclear(r);
            PQfinish(admin);
        }
        const QString pdf = dir.filePath(QStringLiteral("sumario-%1.pdf").arg(texts.size()));
        const testenv::HostRun printed = testenv::runHost({QStringLiteral("print"), location, QStringLiteral("--settings"), settings,
                                                           QStringLiteral("--inventario"), QStringLiteral("1"), QStringLiteral("--detalhes"),
                                                           QStringLiteral("--pdf"), pdf, QStringLiteral("--quiet")});
        ASSERT_EQ(printed.status, 0) << printed.err.toStdString();
        texts << withoutDateOfIssue(testenv::pdfLayoutText(pdf));
        ASSERT_FALSE(texts.last().isEmpty());
    }
    // Inventory 1 of the demo plant lists its products and boxes.
    EXPECT_TRUE(texts.first().contains(QStringLiteral("PICANHA BOVINA RESFRIADA")));
    EXPECT_TRUE(texts.first().contains(QStringLiteral("dd/mm/aaaa")));
    EXPECT_EQ(texts.at(1).toStdString(), texts.at(0).toStdString());
}

} // namespace
